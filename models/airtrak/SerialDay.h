// Calendar arithmetic in serial days: days since 1899-12-30 00:00, the
// fraction being the time of day.
#pragma once

// Serial day of a date of the proleptic Gregorian calendar. Computed in
// 64 bits, so that no year, month or day a script passes can overflow.
long long serialDay(int year, int month, int day);

struct CalendarTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
};

// Date and time of day of a serial day.
CalendarTime splitSerialDay(double x);

// Date of an integer serial day.
void serialDayToDate(long long day, int& year, int& month, int& dayOfMonth);
