/*
 * Stores Text4's number in the shared DelayFactor; a converted 0 counts, since only the optional
 * is tested.
 */
#include "device/DelayField.h"

#include "app/Form1.h"
#include "device/NumberConversion.h"
#include "device/Pacing.h"
#include "serial/Latin1.h"

#include <QLineEdit>

void DelayFieldReaction(Form1 &form)
{
    if (const auto factor = ConvertToInt32(Latin1Bytes(form.Text4->text())))
        DelayFactor = *factor;
}
