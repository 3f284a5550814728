#include "platform/foundation/Calendar.h"

#include <absl/time/time.h>
#include <sys/stat.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
constexpr auto referenceToUnix = static_cast<std::int64_t>(Date::unixEpochOffset);

// Dates farther than this from 2001 (about 3 million years) form no calendar date here: the
// whole-second arithmetic below then stays far from overflow.
constexpr double dateLimit = 1.0e14;

// Transitions are tabulated up to 2400; later dates ask the zone's rules directly (several
// times slower, but never met in practice). The table holds every transition before that, back
// to the zone's first.
constexpr std::int64_t tableEndUnix = civil::daysFromCivil(2400, 1, 1) * secondsPerDay;
constexpr std::int64_t earliestTransitionSearch = civil::daysFromCivil(1, 1, 1) * secondsPerDay;

// How a wall-clock time that the day skips is resolved.
enum class Skipped {
  nextValidTime,  // the first moment after the gap (the transition itself)
  shiftedByGap,   // read with the offset before the change, landing after the gap by as much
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

// A zone's offsets as a table of transitions, built once from the zone's rules.
class Calendar::Zone {
 public:
  Zone(std::string id, absl::TimeZone rules) : id_(std::move(id)), rules_(rules) { buildTable(); }

  const std::string& id() const { return id_; }

  // Seconds east of UTC at the UTC instant `unixSeconds`.
  int offsetAt(std::int64_t unixSeconds) const {
    if (unixSeconds >= tableEndUnix) return rules_.At(absl::FromUnixSeconds(unixSeconds)).offset;
    const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), unixSeconds);
    return next == transitions_.begin() ? initialOffset_
                                        : offsetsAfter_[next - transitions_.begin() - 1];
  }

  // The UTC instant of the wall-clock time `local` (seconds since 1970 as read on this zone's
  // clocks). A repeated time resolves to its first occurrence.
  std::int64_t instantOf(std::int64_t local, Skipped skipped) const {
    if (local >= tableEndUnix - 2 * secondsPerDay) return rulesInstantOf(local, skipped);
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
    absl::Time at = absl::FromUnixSeconds(earliestTransitionSearch);
    initialOffset_ = rules_.At(at).offset;
    int previous = initialOffset_;
    absl::TimeZone::CivilTransition transition;
    while (rules_.NextTransition(at, &transition)) {
      at = rules_.At(transition.to).trans;
      const std::int64_t unixSeconds = absl::ToUnixSeconds(at);
      if (unixSeconds >= tableEndUnix) break;
      const int offset = rules_.At(at).offset;
      if (offset == previous) continue;  // a change of name or of daylight-saving flag only
      transitions_.push_back(unixSeconds);
      offsetsAfter_.push_back(offset);
      localStarts_.push_back(unixSeconds + std::min(previous, offset));
      previous = offset;
    }
  }

  // The table's rule for wall-clock times past its end, asked of the zone's rules.
  std::int64_t rulesInstantOf(std::int64_t local, Skipped skipped) const {
    const absl::TimeZone::TimeInfo found =
        rules_.At(absl::CivilSecond(1970, 1, 1, 0, 0, 0) + local);
    // `pre` reads the time with the offset before a change: the first of a repeated time,
    // and past the gap by as much for a skipped one.
    const absl::Time instant =
        found.kind == absl::TimeZone::TimeInfo::SKIPPED && skipped == Skipped::nextValidTime
            ? found.trans
            : found.pre;
    return absl::ToUnixSeconds(instant);
  }

  std::string id_;
  absl::TimeZone rules_;  // immutable and safe to share across threads
  int initialOffset_ = 0;
  std::vector<std::int64_t> transitions_;  // UTC instants where the offset changes
  std::vector<int> offsetsAfter_;          // the offset from each transition on
  std::vector<std::int64_t>
      localStarts_;  // wall-clock start of each transition's skipped or repeated span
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

std::filesystem::path databaseFolder() {
  const char* folder = std::getenv("TZDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo";
}

// A zone name as the database spells its files: no absolute path, no `.` or `..` step, none
// of the loader's own prefixes ("file:", "Fixed/UTC+01:00:00") or its alias "localtime".
bool isDatabaseName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/' || name == "localtime")
    return false;
  if (!std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '_' || c == '-' || c == '+' || c == '.';
      })) {
    return false;
  }
  std::size_t begin = 0;
  while (begin <= name.size()) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    const std::string_view step = name.substr(begin, end - begin);
    if (step.empty() || step == "." || step == "..") return false;
    begin = end + 1;
  }
  return true;
}

// The rules of the database's zone `name`, read from its TZIF file (the transitions it lists
// and, past them, the rule in its footer).
std::optional<absl::TimeZone> databaseRules(std::string_view name) {
  if (!isDatabaseName(name)) return std::nullopt;
  absl::TimeZone rules;
  if (!absl::LoadTimeZone(absl::string_view(name.data(), name.size()), &rules)) return std::nullopt;
  return rules;
}

// True when the database's own list of zones and links (tzdata.zi) names `name`: zones newer
// than ICU's data are known by that, while the folder's other files ("posixrules", "right/...")
// are not zones.
bool listedInDatabase(const std::string& name) {
  static std::mutex mutex;
  static std::filesystem::path listedFolder;
  static std::unordered_set<std::string> listed;
  std::lock_guard lock(mutex);
  if (const std::filesystem::path folder = databaseFolder();
      folder != listedFolder || listed.empty()) {
    listedFolder = folder;
    listed.clear();
    std::ifstream in(folder / "tzdata.zi");
    std::string line;
    // "Z <zone> ..." names a zone, "L <target> <link>" a link.
    while (std::getline(in, line)) {
      if (line.starts_with("Z ")) {
        listed.insert(line.substr(2, line.find(' ', 2) - 2));
      } else if (line.starts_with("L ")) {
        listed.insert(line.substr(line.find_last_of(' ') + 1));
      }
    }
  }
  return listed.contains(name);
}

// A zone's identifier and rules. A name is known when ICU knows it or the database lists it; the
// rules always come from the database, except for ICU's custom fixed-offset zones ("GMT+08:00"),
// and for ICU's own aliases the database lacks ("PST"), which read the rules of the zone they stand
// for.
std::shared_ptr<const Calendar::Zone> loadZone(const std::string& name) {
  const icu::UnicodeString icuName = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(icuName));
  if (icuZone && *icuZone != icu::TimeZone::getUnknown()) {
    icu::UnicodeString id;
    icuZone->getID(id);
    icu::UnicodeString canonical;
    UBool isSystemId = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(icuName, canonical, isSystemId, status);
    if (U_FAILURE(status) || !isSystemId) {
      return std::make_shared<const Calendar::Zone>(
          toUtf8(id), absl::FixedTimeZone(icuZone->getRawOffset() / 1000));
    }
    for (const std::string& candidate : {name, toUtf8(canonical)}) {
      if (auto rules = databaseRules(candidate))
        return std::make_shared<const Calendar::Zone>(toUtf8(id), *rules);
    }
    return nullptr;
  }
  if (!isDatabaseName(name) || !listedInDatabase(name)) return nullptr;
  if (auto rules = databaseRules(name)) return std::make_shared<const Calendar::Zone>(name, *rules);
  return nullptr;
}

// A file as far as putting another in its place or rewriting it changes it: the inode the path
// reaches, its size, and when it was last written and last changed (a rename or a write sets the
// latter). All zero for a path that leads nowhere.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970
  std::int64_t changed = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& status) {
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                      nanoseconds(status.st_ctim)};
}

// The identity of the file at the end of `path`, links followed.
FileIdentity fileIdentity(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? identityOf(status) : FileIdentity{};
}

// Where the C library takes the zone from for `TZ`'s value (nullptr: unset): the file it reads
// (none: UTC), and the database's zone when TZ names one.
struct ZoneSource {
  std::optional<std::filesystem::path> file;
  std::optional<std::string> databaseName;
};

ZoneSource zoneSource(const char* tz) {
  if (tz == nullptr) return {"/etc/localtime", std::nullopt};
  std::string_view value = tz;
  if (value.starts_with(':')) value.remove_prefix(1);
  if (value.empty()) return {};
  if (value.front() == '/') return {std::filesystem::path(value), std::nullopt};
  if (isDatabaseName(value)) return {databaseFolder() / value, std::string(value)};
  return {};
}

// Everything the system's zone is read from that can change under a running process: the values
// of TZ and TZDIR, and the zone file they lead to, both its name and the file at its end.
struct ZoneSourceIdentity {
  std::optional<std::string> tz;
  std::optional<std::string> tzdir;
  FileIdentity name;
  FileIdentity file;

  friend bool operator==(const ZoneSourceIdentity&, const ZoneSourceIdentity&) = default;
};

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

ZoneSourceIdentity systemZoneSourceIdentity() {
  ZoneSourceIdentity identity{environment("TZ"), environment("TZDIR"), {}, {}};
  if (const auto file = zoneSource(identity.tz ? identity.tz->c_str() : nullptr).file) {
    // The name itself first, so that a link put in another's place counts too; a name that is
    // no link is its own file, and one look is enough.
    struct stat status {};
    if (::lstat(file->c_str(), &status) == 0) {
      identity.name = identityOf(status);
      identity.file = S_ISLNK(status.st_mode) ? fileIdentity(*file) : identity.name;
    }
  }
  return identity;
}

// absl keeps every zone it loads under its name for the life of the process, so a file put in
// place of another, or rewritten, at a path it has read would read as the old one. Each new
// identity of the file at the absolute `path` is therefore loaded under a spelling absl has not
// seen and the file system reads as the same path: one more "/." in front per change (each
// leaves the old rules in absl's keeping, a few kilobytes).
std::string spellingForItsContent(const std::string& path) {
  static std::mutex mutex;
  static auto* const seen = new std::unordered_map<std::string, std::pair<FileIdentity, int>>();
  const FileIdentity identity = fileIdentity(path);
  std::lock_guard lock(mutex);
  auto [entry, added] = seen->try_emplace(path, identity, 0);
  if (!added && entry->second.first != identity) {
    entry->second = {identity, entry->second.second + 1};
  }
  std::string spelling;
  for (int change = 0; change < entry->second.second; ++change) spelling += "/.";
  return spelling + path;
}

std::optional<Calendar> utcCalendar() { return Calendar::gregorian("UTC"); }

}  // namespace

std::optional<Calendar> Calendar::gregorian(std::string_view timeZoneId) {
  static std::unordered_map<std::string, std::shared_ptr<const Zone>> zones;
  std::string key(timeZoneId);
  {
    std::lock_guard lock(registryMutex());
    if (auto found = zones.find(key); found != zones.end()) return Calendar(found->second);
  }
  auto zone = loadZone(key);
  if (!zone) return std::nullopt;
  std::lock_guard lock(registryMutex());
  return Calendar(zones.try_emplace(key, std::move(zone)).first->second);
}

// The zone of a TZIF file, as the C library reads `/etc/localtime` or a path in `TZ`: named
// after the database zone the path leads to, else after the zone ICU finds the host in.
Calendar Calendar::fromZoneFile(const std::string& path) {
  std::error_code error;
  const std::string target = std::filesystem::canonical(path, error).string();
  if (const std::size_t at = target.rfind("/zoneinfo/"); !error && at != std::string::npos) {
    std::string name = target.substr(at + 10);
    if (name.starts_with("posix/")) name.erase(0, 6);
    if (auto calendar = gregorian(name)) return *calendar;
  }
  absl::TimeZone rules;
  if (error || !absl::LoadTimeZone(spellingForItsContent(target), &rules)) return *utcCalendar();
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  if (host && *host != icu::TimeZone::getUnknown()) host->getID(id);
  return Calendar(std::make_shared<const Zone>(id.isEmpty() ? "localtime" : toUtf8(id), rules));
}

// A `TZ` that names neither a zone nor a file, such as a bare POSIX rule, gives UTC.
Calendar Calendar::system() {
  const ZoneSource source = zoneSource(std::getenv("TZ"));
  if (!source.file) return *utcCalendar();
  if (!source.databaseName) return fromZoneFile(source.file->string());
  std::error_code error;
  if (!std::filesystem::is_regular_file(*source.file, error)) return *utcCalendar();
  if (auto calendar = gregorian(*source.databaseName)) return *calendar;
  return fromZoneFile(source.file->string());
}

Calendar Calendar::current() {
  if (overrideActive.load(std::memory_order_acquire)) {
    std::lock_guard lock(registryMutex());
    if (currentOverride()) return *currentOverride();
  }
  struct Followed {
    std::mutex mutex;
    std::optional<ZoneSourceIdentity> source;
    std::optional<Calendar> calendar;
  };
  // Never destroyed: work still running at exit may ask for the calendar.
  static auto* const followed = new Followed;
  std::lock_guard lock(followed->mutex);
  ZoneSourceIdentity source = systemZoneSourceIdentity();
  if (!followed->calendar || source != followed->source) {
    followed->calendar = system();
    followed->source = std::move(source);
  }
  return *followed->calendar;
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

std::optional<Date> Calendar::startOfDayAfter(Date date, long long days) const {
  constexpr auto maxDays = static_cast<long long>(2 * dateLimit / secondsPerDay);
  if (!inRange(date) || days < -maxDays || days > maxDays) return std::nullopt;
  const std::int64_t target = localDay(localSeconds(*this, date)) + days;
  std::int64_t start = zone_->instantOf(target * secondsPerDay, Skipped::nextValidTime);
  // Where the whole target date was skipped, its midnight resolves to the first moment after the
  // gap, which opens a later date: right for a step forward, while a step back passes over to the
  // date the gap began in.
  if (days < 0 && localDay(start + zone_->offsetAt(start)) > target) {
    const std::int64_t beforeGap = start - 1;
    start = zone_->instantOf(localDay(beforeGap + zone_->offsetAt(beforeGap)) * secondsPerDay,
                             Skipped::nextValidTime);
  }
  return checked(dateFromUnixSeconds(start));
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
  return checked(
      dateFromUnixSeconds(zone_->instantOf(day * secondsPerDay, Skipped::nextValidTime)));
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
  if (!inRange(of) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t local =
      localDay(localSeconds(*this, of)) * secondsPerDay + hour * 3600 + minute * 60 + second;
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
  const std::int64_t year =
      static_cast<std::int64_t>(fields.year) + civil::floorDiv(monthIndex, 12);
  const int month = static_cast<int>(monthIndex - civil::floorDiv(monthIndex, 12) * 12) + 1;
  if (std::llabs(year) > 3'000'000) return std::nullopt;
  const std::int64_t day =
      civil::daysFromCivil(year, month, 1) + static_cast<std::int64_t>(fields.day) - 1;
  const std::int64_t local = day * secondsPerDay + static_cast<std::int64_t>(fields.hour) * 3600 +
                             static_cast<std::int64_t>(fields.minute) * 60 + fields.second;
  if (std::fabs(static_cast<double>(local - referenceToUnix)) > dateLimit) return std::nullopt;
  return checked(dateFromUnixSeconds(zone_->instantOf(local, Skipped::shiftedByGap)));
}

bool operator==(const Calendar& a, const Calendar& b) {
  return a.firstWeekday_ == b.firstWeekday_ &&
         (a.zone_ == b.zone_ || a.zone_->id() == b.zone_->id());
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
