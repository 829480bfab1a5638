#pragma once

// The groups of checks the guest runs, in this order.
void RunLineSettingsChecks();  // settings in force on the chip, bytes both ways
void RunRefusalChecks();  // 8015 and a closed port, old line kept while open
void RunModemLineChecks();  // DTR and RTS while open and after close
void RunModemControlChecks();  // DTR, RTS and the break set, the status lines read
void RunSecondOpenChecks(const char *self);  // a held port opened again
void RunUnplugChecks();  // the PCI card pulled while open

// The child's side of RunSecondOpenChecks: opens the line once and reports the code.
int OpenOnceAndReport(int reportFd);
