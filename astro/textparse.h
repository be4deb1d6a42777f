// Angles, clock times and dates typed by the user turned into numbers, and the
// time stamp of the local clock. Failure is the sentinel 2147483647.0.
#pragma once

// An angle or clock time such as "12 30 15", "12:30:15", "12h30m15s",
// "12\xB030'15\"" or "10:30p": |f1| + |f2|/60 + |f3|/3600 in the unit of the
// first field, negated for a leading '-'; a final 'p' or 'P' adds 12 hours
// (taken off again when the sum exceeds 24). An empty text gives 0.0; a field
// that does not read, a lone sign, more than three fields or a text longer
// than 79 characters gives 2147483647.0.
double ParseAngleText(const char* text);
