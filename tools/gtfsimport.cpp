#include "tools/gtfsimport.h"

#include "companion/cp932.h"
#include "companion/runtimeerror.h"
#include "companion/safefile.h"
#include "tools/hy3csv.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace gtfs {
namespace {

using SV = std::string_view;

// Equality of two short ids, without a library call per row of a large file.
inline bool same(SV a, SV b) {
    if (a.size() != b.size()) return false;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return false;
    return true;
}

constexpr int kExitDone = 0;
constexpr int kExitFailed = 2;

Error fail(const QString& file, int line, const QString& message) {
    return Error{file, line, message};
}

QString q(SV s) {
    return toQString(s);
}

bool parseInteger(SV s, long long* out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool validUtf8(SV s) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(s.data(), qsizetype(s.size())));
    return !decoder.hasError();
}

bool parsePrice(SV s, double* out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(*out);
}

// Ids to numbers, for the lookups made once per row of a large file: open addressing over a hash of the
// id's bytes, since the standard map compares every key of a small table one by one. A slot is eight
// bytes (part of the hash and the entry's place), so that the table of a city's stops stays small.
class IdIndex {
  public:
    void reserve(size_t n) {
        m_entries.reserve(n);
        size_t size = 16;
        while (size < n * 2)
            size *= 2;
        m_slots.assign(size, Slot{});
    }
    // False when the id is there already.
    bool insert(SV id, size_t value) {
        if ((m_entries.size() + 1) * 2 > m_slots.size()) grow();
        const size_t h = hash(id);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& s = m_slots[i];
            if (s.entry == 0) {
                m_entries.push_back({id, value});
                s = {uint32_t(h), uint32_t(m_entries.size())};
                return true;
            }
            if (s.hash == uint32_t(h) && same(m_entries[s.entry - 1].id, id)) return false;
        }
    }
    const size_t* find(SV id) const {
        if (m_slots.empty()) return nullptr;
        const size_t h = hash(id);
        for (size_t i = h & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& s = m_slots[i];
            if (s.entry == 0) return nullptr;
            const Entry& e = m_entries[s.entry - 1];
            if (s.hash == uint32_t(h) && same(e.id, id)) return &e.value;
        }
    }

  private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0; // 1-based; 0 for a free slot
    };
    struct Entry {
        SV id;
        size_t value;
    };
    // Eight bytes a step, the last few by loads of a fixed size (no library call): ids are short, and
    // one is hashed for every row of the stop times. The ids of one feed differ mostly in their last
    // bytes ("Z040_01", "Z040_02"), so every bit of the result is made to depend on every byte: the
    // slot is taken from the low bits.
    static size_t hash(SV s) {
        const char* const p = s.data();
        const size_t n = s.size();
        uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        const size_t left = n - i;
        if (left >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p + i, 4);
            std::memcpy(&hi, p + n - 4, 4);
            w = lo | uint64_t(hi) << 32;
        } else if (left > 0) {
            // An empty id has no bytes at all (its data may be null), so nothing is read for it.
            w = uint64_t(uint8_t(p[i])) | uint64_t(uint8_t(p[i + left / 2])) << 8 |
                uint64_t(uint8_t(p[n - 1])) << 16;
        }
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        return size_t(h);
    }
    void grow() {
        std::vector<Entry> entries = std::move(m_entries);
        m_entries.clear();
        reserve(std::max<size_t>(8, entries.size() * 2));
        for (const Entry& e : entries)
            insert(e.id, e.value);
    }
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
};

// ---- stops ----------------------------------------------------------------------------------------

struct Stops {
    enum { Id, Name, Zone, Parent };
    Table t;
    IdIndex byId;

    // The stops that `wanted` names, and the stations of those that are platforms: a city's feed has
    // thousands of stops, and a route calls at a few dozen. Their ids are listed too: a stop is one line,
    // so that the lines of other stops are passed over by the bytes the wanted ids start with, not one by
    // one.
    bool load(const Feed& feed, const IdIndex& wanted, const std::vector<SV>& wantedIds, Error* error) {
        const QString file = QStringLiteral("stops.txt");
        const auto parse = [&](const std::function<bool(SV)>& keep, const std::vector<SV>& ids) {
            if (!feed.table(
                    file, true,
                    {{"stop_id", true}, {"stop_name", true}, {"zone_id", false}, {"parent_station", false}},
                    &t, error, {Id, keep, ids}))
                return false;
            byId = IdIndex();
            byId.reserve(t.rows());
            for (size_t r = 0; r < t.rows(); ++r)
                byId.insert(t.at(r, Id), r);
            return true;
        };
        if (!parse([&](SV id) { return wanted.find(id) != nullptr; }, wantedIds)) return false;
        std::unordered_set<std::string> stations;
        for (size_t r = 0; r < t.rows(); ++r)
            if (!t.at(r, Parent).empty() && !find(t.at(r, Parent))) stations.emplace(t.at(r, Parent));
        if (stations.empty()) return true;
        std::vector<SV> ids = wantedIds;
        for (const std::string& station : stations)
            ids.push_back(station);
        return parse([&](SV id) { return wanted.find(id) != nullptr || stations.count(std::string(id)) > 0; },
                     ids);
    }
    const size_t* find(SV id) const { return byId.find(id); }
    // The stop whose name a passenger reads: a platform of a station is announced and shown by the
    // station's name, the platform's own (often "駅前 2番のりば") being for those who wait there.
    size_t named(size_t row) const {
        const SV parent = t.at(row, Parent);
        if (parent.empty()) return row;
        const size_t* p = find(parent);
        return p && !t.at(*p, Name).empty() ? *p : row;
    }
    SV zone(size_t row) const {
        const SV z = t.at(row, Zone);
        if (!z.empty() || t.at(row, Parent).empty()) return z;
        const size_t* p = find(t.at(row, Parent));
        return p ? t.at(*p, Zone) : z;
    }
    QString name(size_t row) const { return q(t.at(named(row), Name)); }
};

// ---- patterns -------------------------------------------------------------------------------------

struct PatternBuild {
    Pattern p;
    std::vector<size_t> stops; // rows of stops.txt
    size_t firstTripOrder = 0;
    SV tripHeadsign;
    SV stopHeadsign;
    std::vector<SV> trips;
    std::vector<SV> headsigns; // of each trip
};

struct RouteTrips {
    enum { RouteId, TripId, Direction, Headsign };
    Table trips;
    Table times;
    // route_id -> its patterns, unnumbered and unsorted
    std::unordered_map<SV, std::vector<PatternBuild>> patterns;
};

bool patternBefore(const PatternBuild& a, const PatternBuild& b) {
    if (a.p.directionId != b.p.directionId) return a.p.directionId < b.p.directionId;
    if (a.p.trips != b.p.trips) return a.p.trips > b.p.trips;
    if (a.stops.size() != b.stops.size()) return a.stops.size() > b.stops.size();
    return a.firstTripOrder < b.firstTripOrder;
}

// The distinct stop sequences of the trips of `onlyRoute` (every route when empty).
bool collectPatterns(const Feed& feed, Stops& stops, SV onlyRoute, RouteTrips* rt, Error* error) {
    // One route's trips only, where one is asked for: the trips of other routes are passed over.
    Table::Keep onlyTheRoute;
    if (!onlyRoute.empty())
        onlyTheRoute = {RouteTrips::RouteId, [onlyRoute](SV r) { return same(r, onlyRoute); }};
    if (!feed.table(
            QStringLiteral("trips.txt"), true,
            {{"route_id", true}, {"trip_id", true}, {"direction_id", false}, {"trip_headsign", false}},
            &rt->trips, error, onlyTheRoute))
        return false;
    IdIndex tripOrdinal;
    std::vector<size_t> tripRow;
    for (size_t r = 0; r < rt->trips.rows(); ++r) {
        if (!onlyRoute.empty() && rt->trips.at(r, RouteTrips::RouteId) != onlyRoute) continue;
        if (tripOrdinal.insert(rt->trips.at(r, RouteTrips::TripId), tripRow.size())) tripRow.push_back(r);
    }
    enum { TripId, StopId, Sequence, StopHeadsign };
    if (!feed.table(QStringLiteral("stop_times.txt"), true,
                    {{"trip_id", true}, {"stop_id", true}, {"stop_sequence", true}, {"stop_headsign", false}},
                    &rt->times, error, {TripId, [&](SV trip) { return tripOrdinal.find(trip) != nullptr; }}))
        return false;
    struct Call {
        long long sequence;
        size_t stop;
        SV headsign;
    };
    std::vector<std::vector<Call>> calls(tripRow.size());
    const Table& st = rt->times;
    IdIndex called;
    std::vector<SV> calledIds;
    for (size_t r = 0; r < st.rows(); ++r)
        if (called.insert(st.at(r, StopId), 0)) calledIds.push_back(st.at(r, StopId));
    if (!stops.load(feed, called, calledIds, error)) return false;
    const size_t* trip = nullptr;
    for (size_t r = 0; r < st.rows(); ++r) {
        // A trip's stop times stand together.
        if (r == 0 || !same(st.at(r, TripId), st.at(r - 1, TripId)))
            trip = tripOrdinal.find(st.at(r, TripId));
        if (!trip) continue;
        const size_t* stop = stops.find(st.at(r, StopId));
        if (!stop) {
            *error = fail(st.file(), st.line(r),
                          say("stop_id \"%1\" is not in stops.txt", "stop_id「%1」が stops.txt にありません")
                              .arg(q(st.at(r, StopId))));
            return false;
        }
        long long sequence = 0;
        if (!parseInteger(st.at(r, Sequence), &sequence)) {
            *error = fail(
                st.file(), st.line(r),
                say("stop_sequence \"%1\" is not a whole number", "stop_sequence「%1」が整数ではありません")
                    .arg(q(st.at(r, Sequence))));
            return false;
        }
        calls[*trip].push_back({sequence, *stop, st.at(r, StopHeadsign)});
    }
    std::unordered_map<std::string, size_t> byKey;
    for (size_t t = 0; t < tripRow.size(); ++t) {
        std::vector<Call>& c = calls[t];
        if (c.empty()) continue;
        std::stable_sort(c.begin(), c.end(),
                         [](const Call& a, const Call& b) { return a.sequence < b.sequence; });
        const size_t row = tripRow[t];
        const SV route = rt->trips.at(row, RouteTrips::RouteId);
        const SV direction = rt->trips.at(row, RouteTrips::Direction);
        std::string key(route);
        key += '\x1f';
        key += direction;
        for (const Call& call : c) {
            key += '\x1f';
            key += stops.t.at(call.stop, Stops::Id);
        }
        std::vector<PatternBuild>& list = rt->patterns[route];
        const auto [it, added] = byKey.emplace(std::move(key), list.size());
        if (added) {
            PatternBuild b;
            b.p.directionId = q(direction);
            b.p.firstTrip = q(rt->trips.at(row, RouteTrips::TripId));
            for (const Call& call : c) {
                b.stops.push_back(call.stop);
                b.p.stopIds.append(q(stops.t.at(call.stop, Stops::Id)));
            }
            b.p.firstName = stops.name(c.front().stop);
            b.p.lastName = stops.name(c.back().stop);
            b.firstTripOrder = t;
            b.tripHeadsign = rt->trips.at(row, RouteTrips::Headsign);
            b.stopHeadsign = c.front().headsign;
            list.push_back(std::move(b));
        }
        PatternBuild& b = list[it->second];
        ++b.p.trips;
        b.trips.push_back(rt->trips.at(row, RouteTrips::TripId));
        b.headsigns.push_back(rt->trips.at(row, RouteTrips::Headsign));
    }
    for (auto& [route, list] : rt->patterns) {
        std::sort(list.begin(), list.end(), patternBefore);
        for (size_t i = 0; i < list.size(); ++i)
            list[i].p.number = int(i + 1);
    }
    return true;
}

// ---- fares ----------------------------------------------------------------------------------------

// Whether a rider category is the one that pays the ordinary fare.
bool adultCategory(const QString& text) {
    static const QStringList marks = {QStringLiteral("adult"), QStringLiteral("大人"),
                                      QStringLiteral("おとな"), QStringLiteral("一般"),
                                      QStringLiteral("普通")};
    for (const QString& m : marks)
        if (text.contains(m, Qt::CaseInsensitive)) return true;
    return false;
}

enum class Rider { Plain, Adult, Other };

struct Price {
    double yen = 0;
    Rider rider = Rider::Plain;
    bool known = false;
    const Table* from = nullptr; // where the price was read, for a message about it
    int line = 0;
};

struct Fares {
    Table attributes, riderFares, categories, rules;
    // fare_id -> its place in `prices`
    IdIndex fareIds;
    std::vector<Price> prices;
    struct Rule {
        size_t price; // in `prices`
        bool route;
        bool origin;
        bool destination;
        int line;
        int next; // the next kept rule of the same zones, -1 after the last
    };
    std::vector<Rule> kept;
    // The route's zones are numbered from 1 (0: none named); the kept rules of each (origin,
    // destination) pair of numbers are a list in the order of fare_rules.txt, looked up for every pair of
    // stops without a hash.
    size_t zoneCount = 0;
    std::vector<int> first, last;
    int containsRules = 0;
    // The rules that `fare` weighs, kept between its calls: it is asked once for every pair of stops.
    mutable std::vector<size_t> m_candidates;

    size_t pair(size_t origin, size_t destination) const { return origin * (zoneCount + 1) + destination; }

    // `zones`: the route's zones, numbered 1 .. `count`.
    bool load(const Feed& feed, SV route, const IdIndex& zones, size_t count, Error* error) {
        enum { FareId, PriceCol, Category };
        if (!feed.table(QStringLiteral("fare_attributes.txt"), true,
                        {{"fare_id", true}, {"price", true}, {"rider_category_id", false}}, &attributes,
                        error))
            return false;
        if (!feed.table(QStringLiteral("rider_categories.txt"), false,
                        {{"rider_category_id", true},
                         {"rider_category_name", false},
                         {"rider_category_description", false}},
                        &categories, error))
            return false;
        std::unordered_map<SV, bool> adultById;
        for (size_t r = 0; r < categories.rows(); ++r)
            adultById[categories.at(r, 0)] = adultCategory(
                q(categories.at(r, 0)) + u' ' + q(categories.at(r, 1)) + u' ' + q(categories.at(r, 2)));
        const auto riderOf = [&](SV category) {
            if (category.empty()) return Rider::Plain;
            const auto it = adultById.find(category);
            const bool adult = it != adultById.end() ? it->second : adultCategory(q(category));
            return adult ? Rider::Adult : Rider::Other;
        };
        fareIds.reserve(attributes.rows());
        for (size_t r = 0; r < attributes.rows(); ++r) {
            double yen = 0;
            if (!parsePrice(attributes.at(r, PriceCol), &yen) || yen < 0) {
                *error = fail(attributes.file(), attributes.line(r),
                              say("price \"%1\" is not an amount of yen", "price「%1」が金額ではありません")
                                  .arg(q(attributes.at(r, PriceCol))));
                return false;
            }
            // The first row of a fare_id holds.
            if (fareIds.insert(attributes.at(r, FareId), prices.size()))
                prices.push_back(
                    Price{yen, riderOf(attributes.at(r, Category)), true, &attributes, attributes.line(r)});
        }
        // Prices per rider category: where one is the adult's, it is the fare this board shows.
        if (!feed.table(QStringLiteral("fare_rider_categories.txt"), false,
                        {{"fare_id", true}, {"rider_category_id", true}, {"price", true}}, &riderFares,
                        error))
            return false;
        for (size_t r = 0; r < riderFares.rows(); ++r) {
            if (riderOf(riderFares.at(r, 1)) != Rider::Adult) continue;
            double yen = 0;
            if (!parsePrice(riderFares.at(r, 2), &yen) || yen < 0) {
                *error = fail(riderFares.file(), riderFares.line(r),
                              say("price \"%1\" is not an amount of yen", "price「%1」が金額ではありません")
                                  .arg(q(riderFares.at(r, 2))));
                return false;
            }
            const Price adult{yen, Rider::Adult, true, &riderFares, riderFares.line(r)};
            if (const size_t* at = fareIds.find(riderFares.at(r, 0))) {
                prices[*at] = adult;
            } else {
                fareIds.insert(riderFares.at(r, 0), prices.size());
                prices.push_back(adult);
            }
        }

        enum { RuleFare, RuleRoute, Origin, Destination, Contains };
        if (!feed.table(QStringLiteral("fare_rules.txt"), true,
                        {{"fare_id", true},
                         {"route_id", false},
                         {"origin_id", false},
                         {"destination_id", false},
                         {"contains_id", false}},
                        &rules, error, {RuleRoute, [&](SV r) { return r.empty() || same(r, route); }}))
            return false;
        zoneCount = count;
        first.assign((count + 1) * (count + 1), -1);
        last.assign(first.size(), -1);
        // A zone id's number; false for one that is not the route's. The rules of one origin stand
        // together, as do those of one fare: the last id of each is remembered.
        struct Last {
            SV id;
            const size_t* found = nullptr;
            bool set = false;
        };
        const auto lookUp = [](const IdIndex& index, SV id, Last* last) {
            if (!last->set || !same(last->id, id)) *last = {id, index.find(id), true};
            return last->found;
        };
        Last lastOrigin, lastDestination, lastFare;
        const auto zone = [&](SV id, size_t* number, Last* last) {
            if (id.empty()) {
                *number = 0;
                return true;
            }
            const size_t* n = lookUp(zones, id, last);
            if (n) *number = *n;
            return n != nullptr;
        };
        for (size_t r = 0; r < rules.rows(); ++r) {
            const SV ruleRoute = rules.at(r, RuleRoute);
            if (!ruleRoute.empty() && ruleRoute != route) continue;
            const SV origin = rules.at(r, Origin);
            const SV destination = rules.at(r, Destination);
            size_t from = 0, to = 0;
            if (!zone(origin, &from, &lastOrigin) || !zone(destination, &to, &lastDestination)) continue;
            // A rule that asks for the zones a ride passes through describes fares of rides this board
            // does not tell apart; it is left out rather than guessed at.
            if (!rules.at(r, Contains).empty()) {
                ++containsRules;
                continue;
            }
            const SV fare = rules.at(r, RuleFare);
            const size_t* price = lookUp(fareIds, fare, &lastFare);
            if (!price) {
                *error = fail(rules.file(), rules.line(r),
                              say("fare_id \"%1\" is not in fare_attributes.txt",
                                  "fare_id「%1」が fare_attributes.txt にありません")
                                  .arg(q(fare)));
                return false;
            }
            const size_t at = pair(from, to);
            const int index = int(kept.size());
            kept.push_back(
                {*price, !ruleRoute.empty(), !origin.empty(), !destination.empty(), rules.line(r), -1});
            if (last[at] >= 0)
                kept[size_t(last[at])].next = index;
            else
                first[at] = index;
            last[at] = index;
        }
        return true;
    }

    // The adult fare from the zone numbered `origin` to the zone numbered `destination` (0: none): the
    // most specific rules (this route's before everyone's, then those naming both zones), the adult's
    // price among them, the lowest where several remain. Not found: known is false.
    Price fare(size_t origin, size_t destination, bool* onlyOtherRiders) const {
        std::vector<size_t>& candidates = m_candidates;
        candidates.clear();
        int best = -1;
        const auto consider = [&](size_t o, size_t d) {
            for (int i = first[pair(o, d)]; i >= 0; i = kept[size_t(i)].next) {
                const Rule& rule = kept[size_t(i)];
                const int score = (rule.route ? 4 : 0) + (rule.origin ? 2 : 0) + (rule.destination ? 1 : 0);
                if (score > best) {
                    best = score;
                    candidates.clear();
                }
                if (score == best) candidates.push_back(size_t(i));
            }
        };
        if (origin && destination) consider(origin, destination);
        if (origin) consider(origin, 0);
        if (destination) consider(0, destination);
        consider(0, 0);
        Price chosen;
        for (Rider wanted : {Rider::Adult, Rider::Plain, Rider::Other}) {
            for (size_t i : candidates) {
                const Price& p = prices[kept[i].price];
                if (p.rider != wanted) continue;
                if (!chosen.known || p.yen < chosen.yen) chosen = p;
            }
            if (chosen.known) break;
        }
        *onlyOtherRiders = chosen.known && chosen.rider == Rider::Other;
        return chosen;
    }
};

// ---- readings -------------------------------------------------------------------------------------

struct Readings {
    Table t;
    std::unordered_map<SV, SV> byStop;
    std::unordered_map<SV, SV> byName;

    static bool kana(SV language) {
        const QString l = q(language);
        return l.compare(QLatin1String("ja-Hrkt"), Qt::CaseInsensitive) == 0;
    }

    // Both forms of translations.txt: table_name/field_name/language/translation with record_id or
    // field_value, and the older trans_id/lang/translation, where trans_id is the text translated.
    bool load(const Feed& feed, Error* error) {
        enum { Table_, Field, Language, Translation, RecordId, FieldValue, TransId, Lang };
        if (!feed.table(QStringLiteral("translations.txt"), false,
                        {{"table_name", false},
                         {"field_name", false},
                         {"language", false},
                         {"translation", false},
                         {"record_id", false},
                         {"field_value", false},
                         {"trans_id", false},
                         {"lang", false}},
                        &t, error))
            return false;
        for (size_t r = 0; r < t.rows(); ++r) {
            const SV reading = t.at(r, Translation);
            if (reading.empty()) continue;
            if (t.has(TransId) && !t.at(r, TransId).empty() && kana(t.at(r, Lang))) {
                byName.emplace(t.at(r, TransId), reading);
                continue;
            }
            if (t.at(r, Table_) != "stops" || t.at(r, Field) != "stop_name" || !kana(t.at(r, Language)))
                continue;
            if (!t.at(r, RecordId).empty())
                byStop.emplace(t.at(r, RecordId), reading);
            else if (!t.at(r, FieldValue).empty())
                byName.emplace(t.at(r, FieldValue), reading);
        }
        return true;
    }

    SV reading(const Stops& stops, size_t row) const {
        const size_t named = stops.named(row);
        for (size_t r : {named, row}) {
            const auto it = byStop.find(stops.t.at(r, Stops::Id));
            if (it != byStop.end()) return it->second;
        }
        const auto it = byName.find(stops.t.at(named, Stops::Name));
        return it == byName.end() ? SV() : it->second;
    }
};

// ---- names and files ------------------------------------------------------------------------------

// The name as the board can hold it: line breaks and other control characters become blanks, and a
// character that code page 932 has not the mark 〓, with a warning.
// `stop`: the stop's place in the pattern, from 1; 0 for the headsign (what a warning names).
QString boardName(const QString& raw, int stop, QStringList* warnings) {
    QString name;
    name.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        name += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    }
    name = name.trimmed();
    if (cp932::canEncode(name)) return name;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype n = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString ch = name.mid(i, n);
        i += n - 1;
        if (cp932::canEncode(ch)) {
            out += ch;
            continue;
        }
        out += QStringLiteral("〓");
        const QString where = stop > 0 ? say("stop %1", "停留所 %1").arg(stop) : say("headsign", "行先");
        const uint code = ch.size() == 2 ? QChar::surrogateToUcs4(ch.at(0), ch.at(1)) : ch.at(0).unicode();
        warnings->append(say("%1 \"%2\": \"%3\" (U+%4) cannot be written in Shift-JIS; it is shown as 〓",
                             "%1「%2」: 「%3」(U+%4) は Shift-JIS で書けないため 〓 にしました")
                             .arg(where, name, ch, QStringLiteral("%1").arg(code, 4, 16, QChar(u'0'))));
    }
    return out;
}

// A text field of the announcement file: quoted when it holds a comma, which the tape reads as a field
// end otherwise. A double quote cannot be written inside one, so it becomes the full-width ”.
QString tapeText(QString text) {
    text.replace(u'"', QStringLiteral("”"));
    return text.contains(u',') ? u'"' + text + u'"' : text;
}

QByteArray makeTape(const std::vector<StopRow>& rows, const QString& headsign) {
    QString t;
    t += tapeText(QStringLiteral("ご乗車ありがとうございます。このバスは、%1行きです。").arg(headsign)) +
         QStringLiteral(",0,0\r\n");
    for (size_t r = 1; r < rows.size(); ++r) {
        const QString text = r + 1 == rows.size() ? QStringLiteral("終点、%1です。").arg(rows[r].Chimei)
                                                  : QStringLiteral("次は、%1です。").arg(rows[r].Chimei);
        t += tapeText(text) + QStringLiteral(",1,1\r\n");
    }
    return cp932::encode(t);
}

} // namespace

RouteList listRoutes(const Feed& feed) {
    RouteList list;
    Table routes;
    Stops stops;
    RouteTrips rt;
    if (!feed.table(QStringLiteral("routes.txt"), true,
                    {{"route_id", true}, {"route_short_name", false}, {"route_long_name", false}}, &routes,
                    &list.error) ||
        !collectPatterns(feed, stops, SV(), &rt, &list.error))
        return list;
    for (size_t r = 0; r < routes.rows(); ++r) {
        Route route;
        route.id = q(routes.at(r, 0));
        route.shortName = q(routes.at(r, 1));
        route.longName = q(routes.at(r, 2));
        const auto it = rt.patterns.find(routes.at(r, 0));
        if (it != rt.patterns.end())
            for (const PatternBuild& b : it->second)
                route.patterns.push_back(b.p);
        list.routes.push_back(std::move(route));
    }
    return list;
}

Import importRoute(const Feed& feed, const ImportRequest& request, const QString& routeNumber) {
    Import im;
    const QByteArray routeUtf8 = request.routeId.toUtf8();
    const SV route(routeUtf8.constData(), size_t(routeUtf8.size()));
    if (route.empty()) {
        im.error = fail(QString(), 0, say("no route given", "系統 (route_id) の指定がありません"));
        return im;
    }

    Table routes;
    if (!feed.table(QStringLiteral("routes.txt"), true, {{"route_id", true}}, &routes, &im.error)) return im;
    bool known = false;
    for (size_t r = 0; r < routes.rows() && !known; ++r)
        known = routes.at(r, 0) == route;
    if (!known) {
        im.error =
            fail(QStringLiteral("routes.txt"), 0,
                 say("there is no route \"%1\"", "route_id「%1」の路線がありません").arg(request.routeId));
        return im;
    }

    Stops stops;
    RouteTrips rt;
    if (!collectPatterns(feed, stops, route, &rt, &im.error)) return im;
    const auto found = rt.patterns.find(route);
    if (found == rt.patterns.end() || found->second.empty()) {
        im.error = fail(QStringLiteral("trips.txt"), 0,
                        say("route \"%1\" has no trip with stops in stop_times.txt",
                            "路線「%1」には stop_times.txt に停留所のある便がありません")
                            .arg(request.routeId));
        return im;
    }
    const std::vector<PatternBuild>& patterns = found->second;
    const PatternBuild* chosen = nullptr;
    if (!request.tripId.isEmpty()) {
        const QByteArray trip = request.tripId.toUtf8();
        for (const PatternBuild& b : patterns)
            for (SV t : b.trips)
                if (t == SV(trip.constData(), size_t(trip.size()))) chosen = &b;
        if (!chosen) {
            im.error =
                fail(QStringLiteral("trips.txt"), 0,
                     say("route \"%1\" has no trip \"%2\" with stops", "路線「%1」に便「%2」がありません")
                         .arg(request.routeId, request.tripId));
            return im;
        }
    } else {
        const int n = request.pattern > 0 ? request.pattern : 1;
        if (n > int(patterns.size())) {
            im.error = fail(QString(), 0,
                            say("route \"%1\" has %2 patterns; there is no pattern %3",
                                "路線「%1」の停車パターンは %2 個で、パターン %3 はありません")
                                .arg(request.routeId, QString::number(patterns.size()), QString::number(n)));
            return im;
        }
        chosen = &patterns[size_t(n - 1)];
    }
    im.pattern = chosen->p;
    const std::vector<size_t>& seq = chosen->stops;
    const int count = int(seq.size());
    if (count > kMaxImportStops) {
        im.error = fail(QString(), 0,
                        say("the pattern has %1 stops; a fare data file holds fares for at most %2",
                            "停車パターンの停留所が %1 あり、運賃データに入るのは %2 停留所までです")
                            .arg(count)
                            .arg(kMaxImportStops));
        return im;
    }

    // The route's zones numbered from 1, and each stop's (0 for a stop without one).
    IdIndex zones;
    std::vector<size_t> zoneOf(seq.size(), 0);
    size_t zoneCount = 0;
    for (size_t r = 0; r < seq.size(); ++r) {
        const SV zone = stops.zone(seq[r]);
        if (zone.empty()) continue;
        if (zones.insert(zone, zoneCount + 1)) ++zoneCount;
        zoneOf[r] = *zones.find(zone);
    }
    Fares fares;
    Readings readings;
    if (!fares.load(feed, route, zones, zoneCount, &im.error) || !readings.load(feed, &im.error)) return im;

    // The names the board shows are to be text: a stops.txt saved in another encoding (Shift-JIS, as a
    // spreadsheet on a Japanese system writes it) would give names of nothing but 〓.
    for (const size_t stop : seq) {
        const size_t named = stops.named(stop);
        if (!validUtf8(stops.t.at(named, Stops::Name))) {
            im.error =
                fail(stops.t.file(), stops.t.line(named),
                     say("stop_name is not UTF-8 text (the files of a feed are UTF-8)",
                         "stop_name が UTF-8 の文字ではありません（フィードのファイルは UTF-8 です）"));
            return im;
        }
    }
    im.rows.resize(size_t(count));
    for (int r = 0; r < count; ++r) {
        StopRow& row = im.rows[size_t(r)];
        row.Chimei = boardName(stops.name(seq[size_t(r)]), r + 1, &im.warnings);
        row.SeiriNum = int16_t(r + 1);
    }
    int otherRiders = 0;
    for (int r = 1; r < count; ++r) {
        for (int i = 0; i < r; ++i) {
            bool other = false;
            const Price p = fares.fare(zoneOf[size_t(i)], zoneOf[size_t(r)], &other);
            if (!p.known) {
                ++im.missingFares;
                im.warnings.append(
                    say("no fare rule from stop %1 \"%2\" to stop %3 \"%4\"; the fare is 0",
                        "停留所 %1「%2」から停留所 %3「%4」への運賃の規則がないため 0 にしました")
                        .arg(QString::number(i + 1), im.rows[size_t(i)].Chimei, QString::number(r + 1),
                             im.rows[size_t(r)].Chimei));
                continue;
            }
            const long long yen = std::llround(p.yen);
            if (yen > kMaxFare) {
                im.error =
                    fail(p.from->file(), p.line,
                         say("the fare from \"%1\" to \"%2\" is %3 yen; the board holds at most %4",
                             "「%1」から「%2」までの運賃 %3 円は、運賃表示器の上限 %4 円を超えています")
                             .arg(im.rows[size_t(i)].Chimei, im.rows[size_t(r)].Chimei, QString::number(yen),
                                  QString::number(kMaxFare)));
                im.rows.clear();
                return im;
            }
            if (other) ++otherRiders;
            im.rows[size_t(r)].Data[size_t(i)] = int16_t(yen);
            ++im.fares;
        }
    }
    if (otherRiders > 0)
        im.warnings.append(
            say("%1 fares have no adult or plain fare; the lowest rider category fare was taken",
                "%1 区間に大人・一般の運賃がないため、乗客区分の運賃のうち最も安いものにしました")
                .arg(otherRiders));
    if (fares.containsRules > 0)
        im.warnings.append(say("%1 rules of fare_rules.txt with contains_id were not used",
                               "fare_rules.txt の contains_id のある規則 %1 件は使っていません")
                               .arg(fares.containsRules));

    SV headsign = chosen->tripHeadsign;
    for (size_t t = 0; t < chosen->trips.size() && !request.tripId.isEmpty(); ++t)
        if (q(chosen->trips[t]) == request.tripId) headsign = chosen->headsigns[t];
    if (headsign.empty()) headsign = chosen->stopHeadsign;
    im.headsign = headsign.empty() ? im.rows.back().Chimei.text() : boardName(q(headsign), 0, &im.warnings);

    const hy3::Bytes file = hy3::fareFileFromStops(im.rows);
    if (!file.error.isEmpty()) {
        im.error = fail(QString(), 0, file.error);
        return im;
    }
    im.fareFile = file.bytes;
    im.tapeFile = makeTape(im.rows, im.headsign);

    QString list = say("# Readings of the stop names of route %1, from translations.txt (name<TAB>reading)\n",
                       "# 系統 %1 の停留所名のよみ (translations.txt から。表記<TAB>よみ)\n")
                       .arg(routeNumber);
    QStringList seen;
    for (int r = 0; r < count; ++r) {
        const QString& name = im.rows[size_t(r)].Chimei;
        const SV reading = readings.reading(stops, seq[size_t(r)]);
        if (reading.empty() || seen.contains(name)) continue;
        seen.append(name);
        QString kana = q(reading);
        kana.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        list += name + u'\t' + kana.trimmed() + u'\n';
        ++im.readings;
    }
    im.readingsFile = list.toUtf8();
    return im;
}

// ---- writing the files ----------------------------------------------------------------------------

namespace {

RenameCall g_renameCall = nullptr;

int renameFile(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    return g_renameCall ? g_renameCall(f.constData(), t.constData()) : ::rename(f.constData(), t.constData());
}

// A name beside `target` that the safe writer takes for one of its temporaries of it, so that a leftover
// of a stopped run is cleared like theirs; none of that name exists yet.
QString temporaryBeside(const QString& target) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo info(target);
    for (;;) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QChar(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
        const QString name = info.fileName() + u'.' + suffix;
        const QString path = info.dir().filePath(name);
        if (safefile::isTemporaryName(info.fileName(), name) && !QFileInfo::exists(path) &&
            !QFileInfo(path).isSymLink())
            return path;
    }
}

// Leftovers of runs stopped before their renames: this user's regular files with the temporaries'
// names, beside the target only. A temporary is itself written through the safe writer, so a run stopped
// while writing one leaves that writer's temporary of it ("100.hy3.Ab3dE9.Xy7Pq2"), cleared too.
void removeStaleTemporaries(const QString& target) {
    const QFileInfo info(target);
    const QDir dir = info.dir();
    const QString name = info.fileName();
    const auto stale = [&](const QString& candidate) {
        if (safefile::isTemporaryName(name, candidate)) return true;
        const QString temporary = candidate.left(name.size() + 7);
        return safefile::isTemporaryName(name, temporary) && safefile::isTemporaryName(temporary, candidate);
    };
    for (const QFileInfo& f : dir.entryInfoList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        if (!f.isSymLink() && f.ownerId() == ::geteuid() && stale(f.fileName())) QFile::remove(f.filePath());
    }
}

struct Placed {
    QString target;    // the file to replace (a link's own target)
    QString temporary; // the new content, whole on the disk
    QString backup;    // a second name of the old file, empty when there was none or none could be made
    bool existed = false;
    bool renamed = false;
};

// Puts back what the renames so far replaced and clears every temporary and second name.
void undo(std::vector<Placed>& placed) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (it->renamed) {
            if (!it->backup.isEmpty()) {
                if (::rename(QFile::encodeName(it->backup).constData(),
                             QFile::encodeName(it->target).constData()) == 0)
                    it->backup.clear();
            } else if (!it->existed) {
                QFile::remove(it->target);
            }
        }
        if (!it->temporary.isEmpty() && !it->renamed) QFile::remove(it->temporary);
        if (!it->backup.isEmpty()) QFile::remove(it->backup);
    }
}

// While a set of files is renamed into place (or the old one put back), the signals that end a program
// when it is asked to stop (TERM of a shutdown, INT of ^C, HUP of a closed terminal, QUIT) are held, and
// let through once the set is whole or the old one back: never a mix of new and old files left by one.
class HeldStopSignals {
  public:
    HeldStopSignals() {
        sigset_t stop;
        sigemptyset(&stop);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            sigaddset(&stop, s);
        m_held = ::pthread_sigmask(SIG_BLOCK, &stop, &m_before) == 0;
    }
    ~HeldStopSignals() {
        if (m_held) ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

  private:
    sigset_t m_before;
    bool m_held = false;
};

} // namespace

void setRenameCallForTest(RenameCall call) {
    g_renameCall = call;
}

int writeFileSet(const std::vector<OutputFile>& files, QString* failedPath) {
    std::vector<Placed> placed;
    placed.reserve(files.size());
    std::optional<HeldStopSignals> held; // from the first rename to the return
    const auto failAt = [&](int code, const QString& path) {
        undo(placed);
        *failedPath = path;
        return code;
    };
    for (const OutputFile& file : files) {
        Placed p;
        const QFileInfo info(file.path);
        // A link to a file is written through, as the safe writer does: its target is replaced.
        p.target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
        if (p.target.isEmpty()) return failAt(rterr::kPathFileAccess, file.path);
        const QFileInfo target(p.target);
        p.existed = target.exists();
        if (p.existed && !target.isFile()) return failAt(rterr::kPathFileAccess, file.path);
        if (p.existed &&
            !(target.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
            return failAt(rterr::kPermissionDenied, file.path);
        removeStaleTemporaries(p.target);
        p.temporary = temporaryBeside(p.target);
        placed.push_back(p);
        if (const int code = safefile::writeWhole(p.temporary, file.bytes)) {
            placed.back().temporary.clear();
            QFile::remove(p.temporary);
            return failAt(code, file.path);
        }
        if (p.existed) QFile::setPermissions(p.temporary, target.permissions());
    }
    // Every new file is whole: now the renames, each old file kept under a second name until all are done.
    held.emplace();
    for (Placed& p : placed) {
        if (p.existed) {
            const QString backup = temporaryBeside(p.target);
            if (::link(QFile::encodeName(p.target).constData(), QFile::encodeName(backup).constData()) == 0)
                p.backup = backup;
        }
        if (renameFile(p.temporary, p.target) != 0) return failAt(safefile::fromErrno(errno), p.target);
        p.renamed = true;
    }
    for (Placed& p : placed)
        if (!p.backup.isEmpty()) QFile::remove(p.backup);
    // The renames reach the disk with their folder.
    QStringList folders;
    for (const Placed& p : placed)
        if (!folders.contains(QFileInfo(p.target).absolutePath()))
            folders.append(QFileInfo(p.target).absolutePath());
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return rterr::kNone;
}

// ---- the commands ---------------------------------------------------------------------------------

namespace {

// Every byte of the text, a NUL of a quoted input value too, where fputs would stop at it.
void print(const QString& s, FILE* to) {
    const QByteArray bytes = s.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}
void printOut(const QString& s) {
    print(s, stdout);
}
void printErr(const QString& s) {
    print(s, stderr);
}

int usage(const QString& problem) {
    printErr(QStringLiteral("hy3tool: %1\n").arg(problem));
    printErr(say(
        "usage:\n"
        "  hy3tool gtfs-routes FEED\n"
        "  hy3tool import-gtfs FEED --route ROUTE_ID [--pattern N | --trip TRIP_ID] --number NNN --out DIR\n",
        "使い方:\n"
        "  hy3tool gtfs-routes フィード\n"
        "  hy3tool import-gtfs フィード --route 路線ID [--pattern 番号 | --trip 便ID] --number 系統番号 "
        "--out フォルダー\n"));
    return kExitFailed;
}

int failed(const Error& e) {
    printErr(QStringLiteral("hy3tool: %1\n").arg(e.text()));
    return kExitFailed;
}

// Options of the form "--name value" or "--name=value"; the rest are positional.
bool splitOptions(const QStringList& args, const QStringList& names, QHash<QString, QString>* options,
                  QStringList* positional, QString* problem) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional->append(a);
            continue;
        }
        const QString name = a.section(u'=', 0, 0).mid(2);
        if (!names.contains(name)) {
            *problem = say("unknown option \"%1\"", "不明なオプション「%1」").arg(a);
            return false;
        }
        QString value;
        if (a.contains(u'=')) {
            value = a.section(u'=', 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            *problem = say("--%1 needs a value", "--%1 に値がありません").arg(name);
            return false;
        }
        if (options->contains(name)) {
            *problem = say("--%1 is given twice", "--%1 が二度指定されています").arg(name);
            return false;
        }
        options->insert(name, value);
    }
    return true;
}

// Makes the folder `dir` and those above it that are missing. Returns 0, or the errno of the first that
// could not be made, ENOTDIR with `notAFolder` set for a name on the way that is there but not a folder.
int makeFolders(const QString& dir, QString* notAFolder) {
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path.at(at) != u'/') continue;
        const QByteArray prefix = QFile::encodeName(path.left(at));
        struct stat st;
        if (::stat(prefix.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            *notAFolder = path.left(at);
            return ENOTDIR;
        }
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

bool writeAll(const QString& dir, const std::vector<OutputFile>& files, Error* error) {
    QString notAFolder;
    if (const int failure = makeFolders(dir, &notAFolder)) {
        const QString why = notAFolder.isEmpty()
                                ? failureText(safefile::fromErrno(failure))
                                : say("%1 is not a folder", "%1 はフォルダーではありません").arg(notAFolder);
        *error = fail(dir, 0, say("the folder cannot be made: %1", "フォルダーを作れません: %1").arg(why));
        return false;
    }
    QString failedPath;
    if (const int code = writeFileSet(files, &failedPath)) {
        *error =
            fail(failedPath, 0, say("cannot be written: %1", "書き込めません: %1").arg(failureText(code)));
        return false;
    }
    return true;
}

} // namespace

int runGtfsRoutes(const QStringList& args) {
    QHash<QString, QString> opt;
    QStringList positional;
    QString problem;
    if (!splitOptions(args, {}, &opt, &positional, &problem)) return usage(problem);
    if (positional.size() != 1)
        return usage(say("gtfs-routes needs one feed", "gtfs-routes にはフィードを一つ指定します"));
    Feed feed;
    Error error;
    if (!feed.open(positional[0], &error)) return failed(error);
    const RouteList list = listRoutes(feed);
    if (list.error.isSet()) return failed(list.error);
    QString out;
    for (const Route& r : list.routes) {
        QString names = QStringList{r.shortName, r.longName}.join(u' ').trimmed();
        out += say("route %1", "路線 %1").arg(r.id) +
               (names.isEmpty() ? QString() : QStringLiteral("  ") + names) + u'\n';
        if (r.patterns.empty()) out += say("  (no trips)\n", "  (便なし)\n");
        for (const Pattern& p : r.patterns)
            out += say("  pattern %1: direction %2, %3 trips, %4 stops, %5 → %6 (first trip %7)\n",
                       "  パターン %1: 方向 %2、%3 便、%4 停留所、%5 → %6 (最初の便 %7)\n")
                       .arg(QString::number(p.number),
                            p.directionId.isEmpty() ? QStringLiteral("-") : p.directionId,
                            QString::number(p.trips), QString::number(p.stopIds.size()), p.firstName,
                            p.lastName, p.firstTrip);
    }
    printOut(out);
    return kExitDone;
}

int runImportGtfs(const QStringList& args) {
    QHash<QString, QString> opt;
    QStringList positional;
    QString problem;
    if (!splitOptions(args, {"route", "pattern", "trip", "number", "out"}, &opt, &positional, &problem))
        return usage(problem);
    if (positional.size() != 1)
        return usage(say("import-gtfs needs one feed", "import-gtfs にはフィードを一つ指定します"));
    for (const char* required : {"route", "number", "out"})
        if (!opt.contains(QLatin1String(required)))
            return usage(say("--%1 is missing", "--%1 がありません").arg(QLatin1String(required)));
    if (opt.contains("pattern") && opt.contains("trip"))
        return usage(
            say("give --pattern or --trip, not both", "--pattern と --trip はどちらか一方を指定します"));
    ImportRequest request;
    request.routeId = opt.value("route");
    request.tripId = opt.value("trip");
    if (opt.contains("pattern")) {
        bool ok = false;
        request.pattern = opt.value("pattern").toInt(&ok);
        if (!ok || request.pattern < 1)
            return usage(say("--pattern needs a pattern number from 1",
                             "--pattern には 1 からのパターン番号を指定します"));
    }
    const QString number = opt.value("number");
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(number).hasMatch())
        return usage(say("--number needs a route number of 1 to 5 digits",
                         "--number には 1～5 桁の系統番号を指定します"));
    const QString file = routeFileName(number);
    const QString dir = opt.value("out");
    if (dir.isEmpty()) return usage(say("--out needs a folder", "--out にはフォルダーを指定します"));
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        return failed(fail(dir, 0, say("is not a folder", "フォルダーではありません")));

    Feed feed;
    Error error;
    if (!feed.open(positional[0], &error)) return failed(error);
    const Import im = importRoute(feed, request, file);
    if (im.error.isSet()) return failed(im.error);
    for (const QString& w : im.warnings)
        printErr(say("hy3tool: warning: %1\n", "hy3tool: 警告: %1\n").arg(w));
    const QString hy3 = file + QStringLiteral(".hy3");
    const QString tape = file + QStringLiteral("tp.csv");
    const QString readings = file + QStringLiteral("tp-readings.txt");
    // The fare data file last: were a machine to stop between the renames, a route would only ever be
    // set with its announcements beside it.
    const QDir out(dir);
    if (!writeAll(dir,
                  {{out.filePath(readings), im.readingsFile},
                   {out.filePath(tape), im.tapeFile},
                   {out.filePath(hy3), im.fareFile}},
                  &error))
        return failed(error);
    // Each text in one pass, so that an id, a name or a folder holding "%1" does not take the values
    // that follow it.
    printOut(say("route %1, pattern %2 (direction %3, %4 → %5, bound for %6)\n"
                 "%7: %8 stops, %9 fares, %10 pairs without a fare\n",
                 "路線 %1 パターン %2 (方向 %3、%4 → %5、%6行き)\n"
                 "%7: %8 停留所、運賃 %9 区間、運賃のない区間 %10\n")
                 .arg(request.routeId, QString::number(im.pattern.number),
                      im.pattern.directionId.isEmpty() ? QStringLiteral("-") : im.pattern.directionId,
                      im.rows.front().Chimei, im.rows.back().Chimei, im.headsign, QDir(dir).filePath(hy3),
                      QString::number(im.rows.size()), QString::number(im.fares),
                      QString::number(im.missingFares)));
    printOut(say("%1: %2 announcements\n%3: %4 readings\n", "%1: 放送 %2 件\n%3: よみ %4 件\n")
                 .arg(QDir(dir).filePath(tape), QString::number(im.rows.size()), QDir(dir).filePath(readings),
                      QString::number(im.readings)));
    return kExitDone;
}

} // namespace gtfs
