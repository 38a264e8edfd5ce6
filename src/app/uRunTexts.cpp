/*
 * Holds the one shared table of log texts, built on first use.
 */
#include "uRunTexts.h"

TRunTexts& DefaultRunTexts() {
    static TRunTexts Texts;
    return Texts;
}
