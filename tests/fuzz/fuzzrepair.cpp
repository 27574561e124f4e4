// Damages copies of the sample company database at random (bytes flipped in the header, the
// middle or the tail, the file cut short, pages zeroed), then opens and repairs each one as
// the two programs would, and counts what went wrong:
//   hang     - a case that did not end within the time allowed (the run stops there);
//   worse    - a refused repair that changed the file, or left files beside it;
//              or a repair that reported success on a file that then does not open;
//   lost     - rows a plain read of the damaged file returns that the repaired file holds
//              neither in place nor in its table of salvaged rows;
//   unclear  - a refused repair whose message is the engine's text, or sends the user to
//              the repair itself, or does not name the file.
// A crash ends the run with the sanitizer's report; the last "case" line names the case.
//
// TAVREL_FUZZ_SEED (default 1) and TAVREL_FUZZ_CASES (default 50) choose the cases;
// TAVREL_FUZZ_CASE_SECONDS (default 60) is the time one case may take; TAVREL_FUZZ_KEEP names
// a folder where the damaged file of every case that went wrong is kept. With
// TAVREL_FUZZ_CUT_STEP=n the cases are instead every cut of the file at a multiple of n
// bytes. The exit status is
// 0 only when every count is 0.
#include "common/Fixtures.h"
#include "database/DbError.h"
#include "database/Maintenance.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"
#include "utilities/UtilityFixture.h"
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace UtilityFixture;

namespace {

volatile sig_atomic_t g_case = -1;

void onAlarm(int)
{
    char line[64];
    const int n = std::snprintf(line, sizeof line, "HANG in case %d\n", int(g_case));
    [[maybe_unused]] const ssize_t w = ::write(2, line, size_t(n));
    ::_exit(3);
}

QString connectText() { return QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword(); }

// One damaged copy of `sample`, and what was done to it.
QByteArray damage(QByteArray bytes, QRandomGenerator& rng, QString& what)
{
    const int size = int(bytes.size());
    const int pageSize = 4096;
    switch (rng.bounded(5)) {
    case 0: {  // flips in the header page
        const int n = 1 + int(rng.bounded(3));
        what = QStringLiteral("%1 flip(s) in the first page").arg(n);
        for (int i = 0; i < n; ++i)
            bytes[rng.bounded(std::min(size, pageSize))] ^= char(1 + rng.bounded(255));
        break;
    }
    case 1: {  // flips anywhere in the middle
        const int n = 1 + int(rng.bounded(8));
        what = QStringLiteral("%1 flip(s) in the middle").arg(n);
        for (int i = 0; i < n; ++i)
            bytes[pageSize + int(rng.bounded(size - 2 * pageSize))] ^= char(1 + rng.bounded(255));
        break;
    }
    case 2: {  // flips in the tail
        const int n = 1 + int(rng.bounded(8));
        what = QStringLiteral("%1 flip(s) in the last page").arg(n);
        for (int i = 0; i < n; ++i)
            bytes[size - pageSize + int(rng.bounded(pageSize))] ^= char(1 + rng.bounded(255));
        break;
    }
    case 3: {
        const int cut = int(rng.bounded(size));
        what = QStringLiteral("cut at %1").arg(cut);
        bytes.truncate(cut);
        break;
    }
    default: {
        const int page = 1 + int(rng.bounded(size / pageSize - 1));
        what = QStringLiteral("page %1 zeroed").arg(page + 1);
        std::fill(bytes.begin() + qsizetype(page) * pageSize, bytes.begin() + qsizetype(page + 1) * pageSize, char(0));
        break;
    }
    }
    return bytes;
}

// A refusal names the file and says what to do, in words of its own: never the engine's
// text, nor the advice to use the very repair that refused.
bool toldPlainly(const QString& message)
{
    for (const char* engine : {"malformed", "no such", "disk image", "Use Brimlet's Repair"})
        if (message.contains(QLatin1String(engine)))
            return false;
    return message.contains(QLatin1String("company.tvl"));
}

bool opens(const QString& path, QString* why = nullptr)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("fuzz"), QStringLiteral("admin"), QString());
        auto db = ws->OpenDatabase(path, true, false, connectText());
        OpenCheck::requireSound(*db);
        return true;
    } catch (const DbError& e) {
        if (why)
            *why = e.description();
        return false;
    }
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const quint32 seed = quint32(qEnvironmentVariableIntValue("TAVREL_FUZZ_SEED"));
    const int cutStep = qEnvironmentVariableIntValue("TAVREL_FUZZ_CUT_STEP");
    const QByteArray sample = fileBytes(Fixtures::sampleDataPath());
    const int cases = cutStep > 0                                      ? int(sample.size() / cutStep)
                      : qEnvironmentVariableIsSet("TAVREL_FUZZ_CASES") ? qEnvironmentVariableIntValue("TAVREL_FUZZ_CASES")
                                                                       : 50;
    const int limit = qEnvironmentVariableIsSet("TAVREL_FUZZ_CASE_SECONDS")
                          ? qEnvironmentVariableIntValue("TAVREL_FUZZ_CASE_SECONDS")
                          : 60;
    if (sample.size() < 3 * 4096) {
        std::fprintf(stderr, "the sample database was not found\n");
        return 2;
    }
    const QString keep = qEnvironmentVariable("TAVREL_FUZZ_KEEP");
    std::signal(SIGALRM, onAlarm);
    QRandomGenerator rng(seed ? seed : 1);

    int refusedAtOpen = 0, openedSound = 0, repaired = 0, repairRefused = 0, worse = 0, unclear = 0;
    long lost = 0, aside = 0;
    for (int c = 0; c < cases; ++c) {
        g_case = c;
        ::alarm(unsigned(limit));
        const int worseBefore = worse;
        const long lostBefore = lost;
        const int unclearBefore = unclear;
        QString what = QStringLiteral("cut at %1").arg(c * cutStep);
        const QByteArray bytes = cutStep > 0 ? sample.left(c * cutStep) : damage(sample, rng, what);
        QTemporaryDir dir;
        const QString path = Fixtures::writeFile(dir, QStringLiteral("company.tvl"), bytes);
        std::fprintf(stderr, "case %d: %s\n", c, qPrintable(what));
        const auto readable = plainRead(path);

        (opens(path) ? openedSound : refusedAtOpen)++;

        try {
            const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());
            QString why;
            if (r.wasDamaged) {
                ++repaired;
                if (!opens(path, &why)) {
                    ++worse;
                    std::printf("case %d (%s): repaired, but does not open: %s\n", c, qPrintable(what), qPrintable(why));
                }
                for (const Maintenance::TableCount& t : r.tables)
                    aside += t.aside;
            } else if (fileBytes(path) != bytes) {
                ++worse;
                std::printf("case %d (%s): found sound, but changed\n", c, qPrintable(what));
            }
            const QStringList gone = rowsLost(readable, path);
            lost += gone.size();
            for (const QString& g : gone)
                std::printf("case %d (%s): lost %s\n", c, qPrintable(what), qPrintable(g));
        } catch (const DbError& e) {
            ++repairRefused;
            if (!toldPlainly(e.description())) {
                ++unclear;
                std::printf("case %d (%s): refused with %s\n", c, qPrintable(what), qPrintable(e.description()));
            }
            if (fileBytes(path) != bytes || folderEntries(dir.path()) != QStringList{QStringLiteral("company.tvl")}) {
                ++worse;
                std::printf("case %d (%s): refused (%s), but the folder changed\n", c, qPrintable(what),
                            qPrintable(e.description()));
            }
        }
        ::alarm(0);
        if (!keep.isEmpty() && (worse != worseBefore || lost != lostBefore || unclear != unclearBefore))
            QFile(Fixtures::writeFile(dir, QStringLiteral("damaged"), bytes))
                .copy(QStringLiteral("%1/case-%2.tvl").arg(keep).arg(c));
    }
    std::printf("seed %u: %d cases, 0 crashes, 0 hangs, %d made worse, %ld rows lost, %d refusals unclear; "
                "%d opened as sound, %d refused at open, %d repaired (%ld rows kept aside), %d not repairable\n",
                seed ? seed : 1, cases, worse, lost, unclear, openedSound, refusedAtOpen, repaired, aside,
                repairRefused);
    return worse == 0 && lost == 0 && unclear == 0 ? 0 : 1;
}
