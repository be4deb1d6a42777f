// The computer's local date and time, read through one function so that tests
// can set the clock; it reads the platform's local time.
#pragma once

struct LocalClockTime {
    int year;
    int month;   // 1 ... 12
    int day;     // 1 ... 31
    int hour;    // 0 ... 23
    int minute;  // 0 ... 59
    int second;  // 0 ... 59
};

// Fills the time with the current local date and time (or the test clock).
// Given: time, or null (nothing is read).
// Returned: time, the platform's local time; a leap second reads as 59.
void ReadLocalClock(LocalClockTime* time);

// Makes ReadLocalClock return this time from now on; null goes back to the
// machine's clock.
// Given: time, a local date and time, or null.
// Returned: nothing; the platform's fixed test clock is set to that time
// converted to UTC with the time-zone bias in force (a time that does not
// convert changes nothing).
void SetLocalClockForTest(const LocalClockTime* time);
