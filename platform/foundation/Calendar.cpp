#include "platform/foundation/Calendar.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
constexpr auto referenceToUnix = static_cast<std::int64_t>(Date::unixEpochOffset);

// Dates farther than this from 2001 (about 3 million years) form no calendar date here: the
// whole-second arithmetic below then stays far from overflow.
constexpr double dateLimit = 1.0e14;

// Transitions are tabulated up to 2400; later dates ask ICU directly (slow, but never met in
// practice). The table holds every transition before that, back to the zone's first.
constexpr std::int64_t tableEndUnix = civil::daysFromCivil(2400, 1, 1) * secondsPerDay;
const double earliestTransitionSearch = static_cast<double>(civil::daysFromCivil(1, 1, 1) * secondsPerDay) * 1000.0;

// How a wall-clock time that the day skips is resolved.
enum class Skipped {
    nextValidTime,   // the first moment after the gap (the transition itself)
    shiftedByGap,    // read with the offset before the change, landing after the gap by as much
};

bool inRange(Date date) { return std::fabs(date.secondsSinceReferenceDate) <= dateLimit; }

// Whole seconds since 1970 of a date known to be in range.
std::int64_t wholeUnixSeconds(Date date) {
    return static_cast<std::int64_t>(std::floor(date.secondsSinceReferenceDate)) + referenceToUnix;
}

Date dateFromUnixSeconds(std::int64_t seconds) {
    return Date{static_cast<double>(seconds - referenceToUnix)};
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

class Calendar::Zone {
public:
    Zone(std::string id, std::unique_ptr<icu::TimeZone> timeZone) : id_(std::move(id)), icu_(std::move(timeZone)) {
        buildTable();
    }

    const std::string& id() const { return id_; }

    // Seconds east of UTC at the UTC instant `unixSeconds`.
    int offsetAt(std::int64_t unixSeconds) const {
        if (unixSeconds >= exactUntil_) return icuOffsetAt(unixSeconds);
        const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), unixSeconds);
        return next == transitions_.begin() ? initialOffset_ : offsetsAfter_[next - transitions_.begin() - 1];
    }

    // The UTC instant of the wall-clock time `local` (seconds since 1970 as read on this zone's
    // clocks). A repeated time resolves to its first occurrence.
    std::int64_t instantOf(std::int64_t local, Skipped skipped) const {
        if (local >= exactUntil_ - 2 * secondsPerDay) return icuInstantOf(local, skipped);
        const auto after = std::upper_bound(localStarts_.begin(), localStarts_.end(), local);
        if (after == localStarts_.begin()) return local - initialOffset_;
        const std::size_t j = static_cast<std::size_t>(after - localStarts_.begin()) - 1;
        const int before = j == 0 ? initialOffset_ : offsetsAfter_[j - 1];
        const int offset = offsetsAfter_[j];
        // Wall-clock times in [localStarts_[j], transitions_[j] + max(before, offset)) are
        // skipped (clocks forward) or repeated (clocks back).
        if (local >= transitions_[j] + std::max(before, offset)) return local - offset;
        if (offset > before && skipped == Skipped::nextValidTime) return transitions_[j];
        return local - before;
    }

private:
    void buildTable() {
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(icu_.get());
        if (basic == nullptr) {
            exactUntil_ = INT64_MIN;  // no transition data: ask ICU every time
            return;
        }
        icu::TimeZoneTransition transition;
        UDate base = earliestTransitionSearch;
        bool first = true;
        initialOffset_ = icuOffsetAt(static_cast<std::int64_t>(base / 1000.0));
        int previous = initialOffset_;
        while (basic->getNextTransition(base, false, transition)) {
            base = transition.getTime();
            if (base >= static_cast<double>(tableEndUnix) * 1000.0) break;
            const icu::TimeZoneRule* to = transition.getTo();
            const icu::TimeZoneRule* from = transition.getFrom();
            if (to == nullptr || from == nullptr) continue;
            if (first) {
                initialOffset_ = previous = (from->getRawOffset() + from->getDSTSavings()) / 1000;
                first = false;
            }
            const int offset = (to->getRawOffset() + to->getDSTSavings()) / 1000;
            if (offset == previous) continue;  // a change of name or of the raw/DST split only
            const auto at = static_cast<std::int64_t>(std::floor(base / 1000.0));
            transitions_.push_back(at);
            offsetsAfter_.push_back(offset);
            localStarts_.push_back(at + std::min(previous, offset));
            previous = offset;
        }
        exactUntil_ = tableEndUnix;
    }

    int icuOffsetAt(std::int64_t unixSeconds) const {
        std::lock_guard lock(icuMutex_);
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        icu_->getOffset(static_cast<double>(unixSeconds) * 1000.0, false, raw, dst, status);
        return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
    }

    // The table's rule for dates past its end, with offsets from ICU: the offsets a day before
    // and a day after bracket at most one change.
    std::int64_t icuInstantOf(std::int64_t local, Skipped skipped) const {
        const int before = icuOffsetAt(local - secondsPerDay);
        const int after = icuOffsetAt(local + secondsPerDay);
        const std::int64_t early = local - before;
        const std::int64_t late = local - after;
        const bool earlyValid = icuOffsetAt(early) == before;
        const bool lateValid = icuOffsetAt(late) == after;
        if (earlyValid && lateValid) return std::min(early, late);
        if (earlyValid) return early;
        if (lateValid) return late;
        if (skipped == Skipped::shiftedByGap) return early;
        // Skipped: find the change by bisection between the two readings.
        std::int64_t lo = std::min(early, late);
        std::int64_t hi = std::max(early, late);
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            (icuOffsetAt(mid) == before ? lo : hi) = mid;
        }
        return hi;
    }

    std::string id_;
    std::unique_ptr<icu::TimeZone> icu_;
    mutable std::mutex icuMutex_;  // ICU zone objects are not promised to be thread-safe
    int initialOffset_ = 0;
    std::vector<std::int64_t> transitions_;  // UTC instants where the offset changes
    std::vector<int> offsetsAfter_;          // the offset from each transition on
    std::vector<std::int64_t> localStarts_;  // wall-clock start of each transition's skipped or repeated span
    std::int64_t exactUntil_ = INT64_MIN;
};

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read without the lock on the hot path: most processes never set an override.
std::atomic<bool> overrideActive{false};

std::optional<Calendar>& currentOverride() {
    static std::optional<Calendar> value;
    return value;
}

std::string systemTimeZoneId() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (host) host->getID(id);
    return toUtf8(id);
}

}  // namespace

std::optional<Calendar> Calendar::gregorian(std::string_view timeZoneId) {
    static std::unordered_map<std::string, std::shared_ptr<const Zone>> zones;
    std::string key(timeZoneId);
    {
        std::lock_guard lock(registryMutex());
        if (auto found = zones.find(key); found != zones.end()) return Calendar(found->second);
    }
    std::unique_ptr<icu::TimeZone> timeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size())))));
    if (!timeZone || *timeZone == icu::TimeZone::getUnknown()) return std::nullopt;
    icu::UnicodeString icuId;
    timeZone->getID(icuId);
    auto zone = std::make_shared<const Zone>(toUtf8(icuId), std::move(timeZone));
    std::lock_guard lock(registryMutex());
    return Calendar(zones.try_emplace(key, std::move(zone)).first->second);
}

Calendar Calendar::current() {
    if (overrideActive.load(std::memory_order_acquire)) {
        std::lock_guard lock(registryMutex());
        if (currentOverride()) return *currentOverride();
    }
    static const Calendar system = [] {
        auto calendar = gregorian(systemTimeZoneId());
        return calendar ? *calendar : *gregorian("UTC");
    }();
    return system;
}

const std::string& Calendar::timeZoneId() const { return zone_->id(); }

Calendar Calendar::withFirstWeekday(int weekday) const {
    Calendar copy = *this;
    copy.firstWeekday_ = ((weekday - 1) % 7 + 7) % 7 + 1;
    return copy;
}

int Calendar::utcOffsetSeconds(Date date) const {
    if (!inRange(date)) return 0;
    return zone_->offsetAt(wholeUnixSeconds(date));
}

namespace {

// Wall-clock seconds since 1970 of a date in range.
std::int64_t localSeconds(const Calendar& calendar, Date date) {
    return wholeUnixSeconds(date) + calendar.utcOffsetSeconds(date);
}

std::int64_t localDay(std::int64_t local) { return civil::floorDiv(local, secondsPerDay); }

std::optional<Date> checked(Date date) {
    if (!inRange(date)) return std::nullopt;
    return date;
}

}  // namespace

std::optional<Date> Calendar::startOfDay(Date date) const {
    if (!inRange(date)) return std::nullopt;
    const std::int64_t dayStart = localDay(localSeconds(*this, date)) * secondsPerDay;
    return dateFromUnixSeconds(zone_->instantOf(dayStart, Skipped::nextValidTime));
}

std::optional<Date> Calendar::addingDays(Date date, long long days) const {
    if (!inRange(date)) return std::nullopt;
    if (days == 0) return date;
    if (std::llabs(days) > static_cast<long long>(2 * dateLimit / secondsPerDay)) return std::nullopt;
    const std::int64_t start = wholeUnixSeconds(date);
    const std::int64_t local = start + zone_->offsetAt(start) + days * secondsPerDay;
    // One addition of whole seconds keeps the fraction of `date` intact.
    const std::int64_t shift = zone_->instantOf(local, Skipped::shiftedByGap) - start;
    return checked(date + static_cast<double>(shift));
}

std::optional<Date> Calendar::addingWeeks(Date date, long long weeks) const {
    if (std::llabs(weeks) > static_cast<long long>(dateLimit / secondsPerDay)) return std::nullopt;
    return addingDays(date, weeks * 7);
}

std::optional<Date> Calendar::startOfWeek(Date date) const {
    const auto fields = components(date);
    if (!fields) return std::nullopt;
    const int back = (fields->weekday - firstWeekday_ + 7) % 7;
    const std::int64_t day = localDay(localSeconds(*this, date)) - back;
    return checked(dateFromUnixSeconds(zone_->instantOf(day * secondsPerDay, Skipped::nextValidTime)));
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
    if (!inRange(a) || !inRange(b)) return false;
    return localDay(localSeconds(*this, a)) == localDay(localSeconds(*this, b));
}

int Calendar::hour(Date date) const {
    if (!inRange(date)) return 0;
    const std::int64_t local = localSeconds(*this, date);
    return static_cast<int>((local - localDay(local) * secondsPerDay) / 3600);
}

int Calendar::minute(Date date) const {
    if (!inRange(date)) return 0;
    const std::int64_t local = localSeconds(*this, date);
    return static_cast<int>((local - localDay(local) * secondsPerDay) / 60 % 60);
}

std::optional<Date> Calendar::date(int hour, int minute, int second, Date of) const {
    if (!inRange(of) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t local = localDay(localSeconds(*this, of)) * secondsPerDay + hour * 3600 + minute * 60 + second;
    return dateFromUnixSeconds(zone_->instantOf(local, Skipped::nextValidTime));
}

std::optional<DateComponents> Calendar::components(Date date) const {
    if (!inRange(date)) return std::nullopt;
    const std::int64_t local = localSeconds(*this, date);
    const std::int64_t day = localDay(local);
    const std::int64_t secondOfDay = local - day * secondsPerDay;
    const civil::YearMonthDay ymd = civil::civilFromDays(day);
    DateComponents fields;
    fields.year = static_cast<int>(ymd.year);
    fields.month = ymd.month;
    fields.day = ymd.day;
    fields.hour = static_cast<int>(secondOfDay / 3600);
    fields.minute = static_cast<int>(secondOfDay / 60 % 60);
    fields.second = static_cast<int>(secondOfDay % 60);
    // 1970-01-01 was a Thursday (weekday 5).
    fields.weekday = static_cast<int>((day % 7 + 7 + 4) % 7) + 1;
    return fields;
}

std::optional<Date> Calendar::date(const DateComponents& fields) const {
    const std::int64_t monthIndex = static_cast<std::int64_t>(fields.month) - 1;
    const std::int64_t year = static_cast<std::int64_t>(fields.year) + civil::floorDiv(monthIndex, 12);
    const int month = static_cast<int>(monthIndex - civil::floorDiv(monthIndex, 12) * 12) + 1;
    if (std::llabs(year) > 3'000'000) return std::nullopt;
    const std::int64_t day = civil::daysFromCivil(year, month, 1) + static_cast<std::int64_t>(fields.day) - 1;
    const std::int64_t local = day * secondsPerDay + static_cast<std::int64_t>(fields.hour) * 3600 +
                               static_cast<std::int64_t>(fields.minute) * 60 + fields.second;
    if (std::fabs(static_cast<double>(local - referenceToUnix)) > dateLimit) return std::nullopt;
    return checked(dateFromUnixSeconds(zone_->instantOf(local, Skipped::shiftedByGap)));
}

bool operator==(const Calendar& a, const Calendar& b) {
    return a.firstWeekday_ == b.firstWeekday_ && (a.zone_ == b.zone_ || a.zone_->id() == b.zone_->id());
}

ScopedCurrentTimeZone::ScopedCurrentTimeZone(std::string_view timeZoneId) {
    auto calendar = Calendar::gregorian(timeZoneId);
    if (!calendar) throw std::invalid_argument("unknown time zone: " + std::string(timeZoneId));
    std::lock_guard lock(registryMutex());
    previous_ = currentOverride();
    currentOverride() = calendar;
    overrideActive.store(true, std::memory_order_release);
}

ScopedCurrentTimeZone::~ScopedCurrentTimeZone() {
    std::lock_guard lock(registryMutex());
    currentOverride() = previous_;
    overrideActive.store(previous_.has_value(), std::memory_order_release);
}

}  // namespace platform
