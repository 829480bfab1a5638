#pragma once

#include <chrono>

// The caret of the focused text field blinks while the operator works and stands
// still once nothing has been typed or clicked for `after`, so that an idle console
// does not wake up twice a second only to blink it. Any key or click brings the
// blinking back.
void RestCaretWhenIdle(std::chrono::milliseconds after = std::chrono::seconds(5));
