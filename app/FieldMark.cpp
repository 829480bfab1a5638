/*
 * Marks a field through two dynamic properties on the widget itself, one for the problem and one
 * for the tooltip to restore.
 */
#include "app/FieldMark.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *ProblemProperty = "vantreloProblem";
constexpr const char *PlainTooltipProperty = "vantreloPlainTooltip";

}  // namespace

void MarkField(QWidget *field, const QString &problem)
{
    const bool marked = FieldIsMarked(field);
    if (problem.isEmpty()) {
        if (!marked)
            return;
        // An invalid QVariant removes the property, which is what FieldIsMarked tests.
        field->setProperty(ProblemProperty, QVariant());
        field->setStyleSheet(QString());
        field->setToolTip(field->property(PlainTooltipProperty).toString());
        return;
    }
    // Only the first mark saves the tooltip; a second would save the previous problem's text
    // instead.
    if (!marked)
        field->setProperty(PlainTooltipProperty, field->toolTip());
    field->setProperty(ProblemProperty, problem);
    field->setStyleSheet(QStringLiteral("border: 2px solid rgb(220, 0, 0);"));
    field->setToolTip(problem);
}

bool FieldIsMarked(const QWidget *field)
{
    return field->property(ProblemProperty).isValid();
}
