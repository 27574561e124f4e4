#include "Openers.h"
#include "platform/AppError.h"
#include <QHash>

namespace Openers {
namespace {
QHash<QString, Opener>& table()
{
    static QHash<QString, Opener> openers;
    return openers;
}
}

void set(const QString& name, Opener opener)
{
    if (opener)
        table().insert(name, std::move(opener));
    else
        table().remove(name);
}

bool has(const QString& name)
{
    return table().contains(name);
}

bool open(const QString& name, QWidget* parent, long id)
{
    // A copy: the opener may replace itself (or the whole table) while its window is up.
    const Opener opener = table().value(name);
    if (!opener)
        throw AppError(5, QStringLiteral("No window is registered to ") + name);
    return opener(parent, id);
}

void clear()
{
    table().clear();
}
}
