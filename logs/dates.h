// Calendar dates to Unix time, for the start of measurement a log names.
#pragma once

#include <cstdint>

namespace logs {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar
// (month 1 to 12, day 1 to 31).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// A date and time of day (UTC; the logs do not name a zone), checked.
struct CivilTime {
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    double fraction = 0.0;  // of a second

    bool valid() const {
        return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 &&
               minute < 60 && second < 61 && fraction >= 0.0 && fraction < 1.0;
    }
    double unixTime() const {
        return static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) +
               fraction;
    }
};

}  // namespace logs
