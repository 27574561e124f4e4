#include "ValueLabels.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QStringList>
#include <QVariant>

namespace {
// A marked label holds its caption and whether its buddy label gives the caption instead.
constexpr char kCaption[] = "valueCaption";
constexpr char kCaptionFromBuddy[] = "valueCaptionFromBuddy";

// "&Balance" reads as "Balance", "R&&D" as "R&D".
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QString captionOf(const QLabel* label)
{
    if (!label->property(kCaptionFromBuddy).toBool() || !label->parentWidget())
        return label->property(kCaption).toString();
    for (const QLabel* l : label->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (l->buddy() == label)
            return withoutMnemonic(l->text());
    }
    return QString();
}

// Caption and value on one line: an address block's lines are read as a list.
QString spokenName(const QString& caption, const QString& value)
{
    QStringList lines;
    for (const QString& line : QString(value).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    const QString head = caption.trimmed();
    if (lines.isEmpty())
        return head;
    if (head.isEmpty())
        return lines.join(QLatin1String(", "));
    return head + (head.endsWith(QLatin1Char(':')) ? QLatin1String(" ") : QLatin1String(": "))
        + lines.join(QLatin1String(", "));
}

class ValueLabelInterface : public QAccessibleWidget
{
public:
    explicit ValueLabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto* label = static_cast<const QLabel*>(widget());
        return spokenName(captionOf(label), label->text());
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kCaption).isValid())
        return new ValueLabelInterface(label);
    return nullptr;
}

void mark(QLabel* label, const QString& caption, bool fromBuddy)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(kCaption, caption);
    label->setProperty(kCaptionFromBuddy, fromBuddy);
    // A set accessible name would stand in for the value, and QLabel announces a new text as a
    // new name only while it has none.
    label->setAccessibleName(QString());
    // An interface made before the mark (for an event, say) would keep reading the bare text.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    if (iface && !dynamic_cast<ValueLabelInterface*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    QAccessibleEvent renamed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}
}

namespace ValueLabels {
void captionSet(QLabel* label, const QString& caption) { mark(label, caption, false); }

void captionFromBuddy(QLabel* label) { mark(label, QString(), true); }
}
