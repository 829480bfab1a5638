#pragma once

class Form1;

// Every change of the Delay Time field: a text that converts becomes DelayFactor;
// one that does not leaves it as it was. The field is never rewritten.
void DelayFieldReaction(Form1 &form);
