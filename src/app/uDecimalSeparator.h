// The process decimal separator. Qt sets the C locale from the environment,
// so under a German or French locale printf and strtod would use ','. The
// window forces '.' from its creation until its first close request, so the
// log, the settings file and the result text always use '.'.
#pragma once

// Saves the numeric locale in force (the first time only, so a second window
// keeps the user's one) and sets LC_NUMERIC to "C".
void ForceDecimalPoint();

// Puts back the numeric locale saved by ForceDecimalPoint; nothing happens
// when none is saved.
void RestoreDecimalSeparator();
