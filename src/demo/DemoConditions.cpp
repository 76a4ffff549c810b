#include "demo/DemoConditions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo {
namespace {

constexpr double Pi = 3.14159265358979323846;
// Rows a train takes, as in the plain demo.
constexpr int Top = TrainTop;
constexpr int Bottom = TrainBottom;
constexpr int TrainRows = Bottom - Top + 1;

struct Named {
    Condition condition;
    const char* name;
};
constexpr Named ConditionNames[] = {
    {Condition::Day, "day"},
    {Condition::Fast, "fast"},
    {Condition::Night, "night"},
    {Condition::Shake, "shake"},
    {Condition::Rain, "rain"},
    {Condition::Snow, "snow"},
    {Condition::BothWays, "both-ways"},
    {Condition::Standing, "standing"},
    {Condition::Lights, "lights"},
};

double paceFactor(Pace pace) {
    switch (pace) {
    case Pace::Slow:
        return 0.5;
    case Pace::Double:
        return 2.0;
    case Pace::Real:
        break;
    }
    return 1.0;
}

// A uniform number in [0, 1) from a hash.
double unit(quint32 h) {
    return double(h) / 4294967296.0;
}

// An approximately normal number (mean 0, deviation 1) from a hash: four bytes summed.
double normal(quint32 h) {
    const int sum = int(h & 0xFF) + int((h >> 8) & 0xFF) + int((h >> 16) & 0xFF) + int(h >> 24);
    // Four uniform bytes: mean 510, deviation 255 * sqrt(4 / 12).
    return (sum - 510.0) / 147.2;
}

Rgb scaled(Rgb c, double f) {
    return {int(std::lround(c.r * f)), int(std::lround(c.g * f)), int(std::lround(c.b * f))};
}

Rgb blend(Rgb a, Rgb b, double t) {
    return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
            int(std::lround(a.b + (b.b - a.b) * t))};
}

// A train's colour at u pixels from its rear (of length pixels) and row y, or false where the
// landscape shows (the rounded roof ends, the gaps between wagons, an empty wagon). lit says
// the colour is a light of its own (a lit window, a lamp), which the night doesn't darken.
bool trainPixel(Kind kind, int u, int length, int y, Rgb& colour, bool& lit) {
    lit = false;
    const int fromFront = length - 1 - u;
    if (y < 104 && (fromFront < 104 - y || u < 104 - y))
        return false;
    switch (kind) {
    case Kind::Yellow: {
        const int carriage = u / CarriageLength;
        const int v = u % CarriageLength;
        if (y < 100)
            colour = {232, 196, 30};
        else if (v < 2 && carriage > 0)
            colour = {228, 190, 36};
        else if (y >= 104 && y <= 114 && v >= 6 && v < 66 && (v - 6) % 15 < 10)
            colour = {226, 188, 96};
        else if (y >= 120 && y <= 122)
            colour = {250, 230, 60};
        else if (y >= 140)
            colour = {236, 200, 28};
        else
            colour = {245, 212, 40};
        return true;
    }
    case Kind::DoubleDeck:
    case Kind::NightDoubleDeck: {
        const bool night = kind == Kind::NightDoubleDeck;
        const int coach = u / 80;
        const int v = u % 80;
        // Every fourth coach of a night train runs with its lights off.
        const bool dark = night && coach % 4 == 2;
        const bool window = v >= 6 && v < 74 && (v - 6) % 14 < 10;
        if (night && fromFront < 3 && y >= 138 && y <= 142) {
            colour = {255, 250, 230}; // headlights
            lit = true;
        } else if (night && u < 3 && y >= 138 && y <= 142) {
            colour = {210, 24, 20}; // tail lights
            lit = true;
        } else if (v < 2 && coach > 0) {
            colour = {34, 34, 37}; // bellows between the coaches
        } else if (y < 100) {
            colour = night ? Rgb{34, 36, 40} : Rgb{150, 152, 158};
        } else if (v >= 30 && v < 36 && y >= 104 && y <= 142) {
            colour = night ? Rgb{40, 42, 46} : Rgb{128, 130, 136}; // doors
        } else if (window && ((y >= 101 && y <= 116) || (y >= 118 && y <= 133))) {
            if (night && !dark) {
                colour = {236, 222, 168};
                lit = true;
            } else {
                colour = night ? Rgb{14, 15, 18} : Rgb{52, 60, 74};
            }
        } else if (y >= 136 && y <= 138) {
            colour = night ? Rgb{20, 30, 60} : Rgb{38, 72, 150}; // stripe
        } else if (y >= 143) {
            colour = night ? Rgb{18, 18, 20} : Rgb{48, 48, 52}; // underframe
        } else {
            colour = night ? Rgb{28, 30, 34} : Rgb{196, 198, 204};
        }
        return true;
    }
    case Kind::Freight: {
        constexpr int Wagon = 72;
        constexpr Rgb Containers[] = {
            {150, 52, 40}, {42, 64, 124}, {214, 214, 206}, {122, 74, 42}, {64, 110, 70}};
        const int wagon = u / Wagon;
        const int v = u % Wagon;
        if (v < 8) {
            if (y >= 143 && y <= 145) {
                colour = {30, 30, 30}; // the coupling
                return true;
            }
            return false;
        }
        if (y >= 138) {
            colour = {58, 50, 44};
            return true;
        }
        // Every fourth wagon runs empty: a flat wagon with the landscape above it.
        if (wagon % 4 == 2 || y < 100)
            return false;
        colour = Containers[wagon % 5];
        if (v % 4 == 0)
            colour = scaled(colour, 0.85); // corrugation
        return true;
    }
    }
    return false;
}

} // namespace

std::optional<Conditions> parseConditions(const QString& source) {
    const QStringList parts = source.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3 || parts[0] != QLatin1String("demo"))
        return std::nullopt;
    Conditions c;
    bool found = false;
    for (const Named& named : ConditionNames)
        if (parts[1] == QLatin1String(named.name)) {
            c.condition = named.condition;
            found = true;
        }
    if (!found)
        return std::nullopt;
    if (parts.size() == 3) {
        found = false;
        for (Pace pace : allPaces())
            if (parts[2] == paceName(pace)) {
                c.pace = pace;
                found = true;
            }
        if (!found)
            return std::nullopt;
    }
    return c;
}

QString conditionName(Condition condition) {
    for (const Named& named : ConditionNames)
        if (named.condition == condition)
            return QLatin1String(named.name);
    return {};
}

QString paceName(Pace pace) {
    switch (pace) {
    case Pace::Slow:
        return QStringLiteral("slow");
    case Pace::Double:
        return QStringLiteral("double");
    case Pace::Real:
        break;
    }
    return QStringLiteral("real");
}

QString sourceFor(Conditions c) {
    QString source = QStringLiteral("demo:") + conditionName(c.condition);
    if (c.pace != Pace::Real)
        source += QLatin1Char(':') + paceName(c.pace);
    return source;
}

const QVector<Condition>& allConditions() {
    static const QVector<Condition> all = [] {
        QVector<Condition> list;
        for (const Named& named : ConditionNames)
            list << named.condition;
        return list;
    }();
    return all;
}

const QVector<Pace>& allPaces() {
    static const QVector<Pace> all{Pace::Slow, Pace::Real, Pace::Double};
    return all;
}

// ---- A train's way ----

namespace {

// Speeds at which a stopping train brakes and pulls away, in pixels a second squared.
constexpr double BrakePixels = 120.0;

struct Motion {
    double cruise; // distance when it starts to brake
    double t1;     // seconds of cruising before it brakes
    double brakeA; // deceleration
    double tBrake; // seconds of braking
    double standS; // seconds standing
    double pullA;  // acceleration when it leaves
};

Motion motionOf(const Run& run) {
    Motion m{};
    m.cruise = std::max(0.0, run.stopAt - BrakePixels);
    m.t1 = m.cruise / run.speed;
    m.brakeA = run.speed * run.speed / (2.0 * BrakePixels);
    m.tBrake = run.speed / m.brakeA;
    m.standS = double(run.standMs) / 1000.0;
    m.pullA = m.brakeA / 2.0;
    return m;
}

} // namespace

double Run::travelled(qint64 ms) const {
    const double t = double(ms - enterMs) / 1000.0;
    if (t <= 0)
        return 0;
    if (stopAt < 0)
        return speed * t;
    const Motion m = motionOf(*this);
    if (t <= m.t1)
        return speed * t;
    double tau = t - m.t1;
    if (tau <= m.tBrake)
        return m.cruise + speed * tau - m.brakeA * tau * tau / 2.0;
    tau -= m.tBrake;
    if (tau <= m.standS)
        return stopAt;
    tau -= m.standS;
    const double tAccel = speed / m.pullA;
    if (tau <= tAccel)
        return stopAt + m.pullA * tau * tau / 2.0;
    return stopAt + speed * tAccel / 2.0 + speed * (tau - tAccel);
}

namespace {

// The first moment the run has come distance pixels (it never goes back, so halving finds it).
qint64 whenTravelled(const Run& run, double distance) {
    qint64 low = run.enterMs;
    qint64 high = run.enterMs + 1000;
    while (run.travelled(high) < distance)
        high = run.enterMs + (high - run.enterMs) * 2;
    while (high - low > 1) {
        const qint64 mid = low + (high - low) / 2;
        (run.travelled(mid) >= distance ? high : low) = mid;
    }
    return high;
}

} // namespace

qint64 Run::reachesMs(int x) const {
    return whenTravelled(*this, leftToRight ? x + 1 : Width - x);
}

qint64 Run::leavesMs(int x) const {
    return whenTravelled(*this, (leftToRight ? x + length : Width - x + length - 1) + 0.5);
}

// ---- The world ----

struct Visible {
    const Run* run;
    int left, right; // columns it covers in the scene
    int rear;        // the rear's column
};

struct FrameState {
    qint64 ms = 0;
    quint32 frame = 0;
    Condition condition = Condition::Day;
    QPoint shift;
    double exposure = 1.0;
    bool nightVision = false;
    double snow = 0; // how white the ground has become
    double readNoise = 1.3;
    double shotNoise = 0.025;
    std::array<Visible, 2> trains{};
    int trainCount = 0;
    struct Streak {
        double x0, y0;
        int length;
    };
    std::vector<Streak> streaks;
    struct Flake {
        double x, y;
        int radius;
    };
    std::vector<Flake> flakes;
    // Which streaks and flakes reach each row, so a pixel looks only at those.
    std::array<std::vector<int>, Height> streaksOnRow;
    std::array<std::vector<int>, Height> flakesOnRow;
};

namespace {

constexpr int HoursOfRuns = 3;

QVector<Run> schedule(Conditions c) {
    QVector<Run> runs;
    if (c.condition == Condition::Lights)
        return runs;
    const double pace = paceFactor(c.pace);
    qint64 enter = 20000;
    for (int i = 0; enter < qint64(HoursOfRuns) * 3600 * 1000; ++i) {
        Run run;
        run.enterMs = enter;
        run.leftToRight = c.condition != Condition::BothWays || i % 2 == 0;
        switch (c.condition) {
        case Condition::Fast:
            run.kind = i % 2 == 0 ? Kind::DoubleDeck : Kind::Yellow;
            run.length = i % 2 == 0 ? 2400 : 1800;
            run.speed = 1000.0 * pace;
            break;
        case Condition::Night:
            run.kind = Kind::NightDoubleDeck;
            run.length = 480 + 80 * (i % 3);
            run.speed = 150.0 * pace;
            break;
        default: {
            static constexpr Kind Cycle[] = {Kind::Yellow, Kind::DoubleDeck, Kind::Freight};
            static constexpr int Lengths[] = {450, 640, 720};
            run.kind = Cycle[i % 3];
            run.length = Lengths[i % 3];
            run.speed = 150.0 * pace;
            break;
        }
        }
        if (c.condition == Condition::Standing && i == 0) {
            // Comes to a stand with both blocks behind its front, for three minutes.
            run.kind = Kind::DoubleDeck;
            run.length = 640;
            run.stopAt = 300;
            run.standMs = 180000;
        }
        run.clearMs = whenTravelled(run, Width + run.length + 1.0);
        runs << run;
        // A quiet spell between trains, of 35 to 65 seconds.
        enter = run.clearMs + 35000 + qint64(mix(quint32(i) * 7919u + 17u) % 30000u);
    }
    return runs;
}

// The whole picture brightens or darkens with the light outside and with what the camera's
// exposure makes of a train that fills part of it.
double drift(qint64 ms) {
    const double t = double(ms) / 1000.0;
    return 1.0 + 0.05 * std::sin(2 * Pi * t / 373.0) + 0.025 * std::sin(2 * Pi * t / 97.0 + 1.0);
}

// "lights": steps of light, an evening that darkens slowly, a camera switching to night vision.
double lightsExposure(qint64 ms, bool& nightVision) {
    const qint64 s = (ms / 1000) % 600;
    nightVision = s >= 330 && s < 420;
    if (s >= 60 && s < 150)
        return 0.55;
    if (s >= 240 && s < 300)
        return 1.6;
    if (s >= 480)
        return 1.0 - 0.4 * double(s - 480) / 120.0;
    return 1.0;
}

} // namespace

World::World(Conditions conditions) : conditions_(conditions), runs_(schedule(conditions)) {
    for (int x = 0; x < Width; ++x)
        hills_[x] = hillTop(x);
}

World::~World() = default;

QPoint World::cameraShift(qint64 ms) const {
    if (conditions_.condition != Condition::Shake)
        return {};
    // Settled after some trains, and not back: two rows lower, then a column, ...
    static constexpr std::array<QPoint, 6> After = {QPoint(0, 2), QPoint(0, 2),  QPoint(1, 3),
                                                    QPoint(1, 3), QPoint(-1, 1), QPoint(0, 0)};
    QPoint shift;
    for (int i = 0; i < runs_.size() && runs_[i].clearMs <= ms; ++i)
        shift = After[size_t(i) % After.size()];
    return shift;
}

std::unique_ptr<FrameState> World::stateAt(qint64 ms, quint32 frame) const {
    auto state = std::make_unique<FrameState>();
    FrameState& s = *state;
    s.ms = ms;
    s.frame = frame;
    s.condition = conditions_.condition;
    s.shift = cameraShift(ms);

    double coverage = 0;
    bool darkTrain = false;
    const qint64 exposureMs = ms - 600; // exposure follows a train a little late
    for (const Run& run : runs_) {
        if (run.enterMs > ms)
            break;
        if (run.clearMs < exposureMs)
            continue;
        for (qint64 at : {ms, exposureMs}) {
            if (at < run.enterMs || at > run.clearMs)
                continue;
            const double d = run.travelled(at);
            const int front = run.leftToRight ? int(std::floor(d)) - 1 : Width - int(std::floor(d));
            const int rear = run.leftToRight ? front - run.length + 1 : front + run.length - 1;
            const int left = std::max(0, std::min(front, rear));
            const int right = std::min(Width - 1, std::max(front, rear));
            if (left > right)
                continue;
            if (at == ms && s.trainCount < int(s.trains.size()))
                s.trains[size_t(s.trainCount++)] = {&run, left, right, rear};
            if (at == exposureMs) {
                coverage += double(right - left + 1) * TrainRows / (Width * Height);
                darkTrain = run.kind == Kind::Freight || run.kind == Kind::NightDoubleDeck;
            }
        }
    }
    // A train shakes the camera a little while it passes.
    if (s.condition == Condition::Shake && s.trainCount > 0) {
        const quint32 h = mix(frame * 2654435761u + 99u);
        s.shift += QPoint(int(h % 3) - 1, int((h / 3) % 3) - 1);
    }

    s.exposure = drift(ms) * (1.0 + (darkTrain ? 0.5 : -0.45) * coverage);
    switch (s.condition) {
    case Condition::Night:
        s.readNoise = 3.2;
        s.shotNoise = 0.12;
        break;
    case Condition::Rain:
        s.readNoise = 1.6;
        s.shotNoise = 0.03;
        break;
    case Condition::Snow:
        s.readNoise = 1.5;
        s.shotNoise = 0.03;
        s.snow = std::min(0.85, 0.3 + 0.55 * double(ms) / 1200000.0);
        break;
    case Condition::Lights:
        s.exposure *= lightsExposure(ms, s.nightVision);
        if (s.nightVision)
            s.readNoise = 4.0;
        break;
    default:
        break;
    }

    if (s.condition == Condition::Rain) {
        // Streaks of falling rain, new ones in every frame.
        constexpr int Streaks = 110;
        s.streaks.reserve(Streaks);
        for (int i = 0; i < Streaks; ++i) {
            const quint32 h = mix(frame * 0x9e3779b9u + quint32(i) * 0x85ebca6bu);
            s.streaks.push_back({unit(h) * (Width + 20) - 20, unit(mix(h)) * (Height + 10) - 10,
                                 10 + int(mix(h + 1) % 7)});
            const FrameState::Streak& streak = s.streaks.back();
            for (int y = std::max(0, int(std::ceil(streak.y0)));
                 y < std::min(Height, int(std::ceil(streak.y0 + streak.length))); ++y)
                s.streaksOnRow[size_t(y)].push_back(i);
        }
    }
    if (s.condition == Condition::Snow) {
        // Flakes that fall and sway: the same flake a little lower in the next frame.
        constexpr int Flakes = 200;
        const double t = double(ms) / 1000.0;
        s.flakes.reserve(Flakes);
        for (int i = 0; i < Flakes; ++i) {
            const quint32 h = mix(quint32(i) * 0x27d4eb2du + 5u);
            const double speed = 22 + double(mix(h) % 20);
            const double y =
                std::fmod(double(mix(h + 2) % (Height + 20)) + speed * t, Height + 20.0) - 10;
            const double x = double(h % Width) +
                             (4 + mix(h + 3) % 5) *
                                 std::sin(t * (0.6 + unit(mix(h + 4))) + 6.28 * unit(mix(h + 5)));
            s.flakes.push_back({x, y, int(mix(h + 6) % 2)});
            const FrameState::Flake& flake = s.flakes.back();
            for (int row = std::max(0, int(std::ceil(y - flake.radius - 0.5)));
                 row <= std::min(Height - 1, int(std::floor(y + flake.radius + 0.5))); ++row)
                s.flakesOnRow[size_t(row)].push_back(i);
        }
    }
    return state;
}

namespace {

// What the scene shows at (x, y) of its own, before the camera adds anything.
Rgb sceneColour(const FrameState& s, const int* hills, int x, int y) {
    x = std::clamp(x, 0, Width - 1);
    y = std::clamp(y, 0, Height - 1);
    const int hill = hills[x];
    Rgb c = landscape(x, y, hill);
    double lamp = 1.0;
    switch (s.condition) {
    case Condition::Night: {
        // One lamp by the track; the rest of the world is nearly black.
        const double dx = (x - 125) / 90.0, dy = (y - 165) / 18.0;
        lamp = 0.06 + 0.7 * std::exp(-(dx * dx + dy * dy) / 2.0);
        c = y < hill ? Rgb{5, 7, 16} : scaled(c, lamp);
        break;
    }
    case Condition::Rain:
        // Overcast: grey light, no blue sky, the ground wet and dark.
        c = y < hill ? Rgb{150, 156, 162}
                     : blend(scaled(c, y > Bottom ? 0.75 : 0.85), Rgb{110, 112, 115}, 0.25);
        break;
    case Condition::Snow: {
        const Rgb white{214, 216, 222};
        if (y < hill)
            c = {200, 205, 212};
        else if (y < 100)
            c = blend(c, white, s.snow * 0.6);
        else if (y <= Bottom)
            c = blend(c, white, s.snow * 0.45);
        else
            c = blend(c, white, y <= 151 ? s.snow * 0.3 : s.snow);
        break;
    }
    default:
        break;
    }
    for (int i = 0; i < s.trainCount; ++i) {
        const Visible& v = s.trains[size_t(i)];
        if (x < v.left || x > v.right || y < Top || y > Bottom)
            continue;
        const int u = v.run->leftToRight ? x - v.rear : v.rear - x;
        Rgb train;
        bool lit = false;
        if (trainPixel(v.run->kind, u, v.run->length, y, train, lit))
            c = (s.condition == Condition::Night && !lit) ? scaled(train, lamp * 0.9) : train;
    }
    return c;
}

// Weather between the camera and the scene.
Rgb weather(const FrameState& s, int x, int y, Rgb c) {
    if (y < 0 || y >= Height)
        return c;
    for (int i : s.streaksOnRow[size_t(y)]) {
        const FrameState::Streak& streak = s.streaks[size_t(i)];
        const double dy = y - streak.y0;
        if (dy < 0 || dy >= streak.length)
            continue;
        if (std::abs(x - (streak.x0 + 0.3 * dy)) < 0.5)
            return blend(c, Rgb{215, 220, 225}, 0.35);
    }
    for (int i : s.flakesOnRow[size_t(y)])
        if (const FrameState::Flake& flake = s.flakes[size_t(i)];
            std::abs(x - flake.x) <= flake.radius + 0.5 &&
            std::abs(y - flake.y) <= flake.radius + 0.5)
            return blend(c, Rgb{238, 240, 244}, 0.85);
    return c;
}

uchar sensor(double value, double read, double shot, quint32 h) {
    const double sigma = std::sqrt(read * read + shot * std::max(value, 0.0));
    return uchar(std::clamp<long>(std::lround(value + sigma * normal(h)), 0, 255));
}

// The camera's view of pixel (x, y): scene, weather, exposure, noise.
void cameraPixel(const FrameState& s, const int* hills, int x, int y, uchar* bgr) {
    Rgb c = weather(s, x, y, sceneColour(s, hills, x - s.shift.x(), y - s.shift.y()));
    double r = c.r * s.exposure, g = c.g * s.exposure, b = c.b * s.exposure;
    if (s.nightVision) {
        // Infrared: grey, with leaves light and the sky dark.
        const double ir = 1.3 * (0.3 * c.r + 0.9 * c.g + 0.1 * c.b) * s.exposure;
        r = g = b = ir;
    }
    const quint32 seed = mix(s.frame * 0x9e3779b9u ^ quint32(s.ms)) + quint32(y * Width + x) * 3u;
    bgr[0] = sensor(b, s.readNoise, s.shotNoise, mix(seed));
    bgr[1] = sensor(g, s.readNoise, s.shotNoise, mix(seed + 1));
    bgr[2] = sensor(r, s.readNoise, s.shotNoise, mix(seed + 2));
}

} // namespace

World::Frame::Frame(const World& world, std::unique_ptr<FrameState> state)
    : world_(&world), state_(std::move(state)) {}
World::Frame::Frame(Frame&&) noexcept = default;
World::Frame::~Frame() = default;

World::Frame World::frame(qint64 ms, quint32 number) const {
    return Frame(*this, stateAt(ms, number));
}

void World::Frame::renderRect(const QRect& rect, uchar* bgr) const {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            uchar* out = bgr + 3 * (ptrdiff_t(y - rect.top()) * rect.width() + (x - rect.left()));
            if (x < 0 || y < 0 || x >= Width || y >= Height)
                out[0] = out[1] = out[2] = 0;
            else
                cameraPixel(*state_, world_->hills_, x, y, out);
        }
}

QImage World::render(qint64 ms, quint32 number) const {
    QImage image(Width, Height, QImage::Format_BGR888);
    const std::unique_ptr<FrameState> s = stateAt(ms, number);
    for (int y = 0; y < Height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < Width; ++x)
            cameraPixel(*s, hills_, x, y, line + 3 * x);
    }
    return image;
}

} // namespace demo
