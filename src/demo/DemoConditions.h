#pragma once
// The demo camera under the conditions a camera on a windowsill meets: "demo:night",
// "demo:fast", "demo:rain", ... and a pace for each ("demo:night:slow"). The landscape is the
// plain demo's; what changes is what a real camera adds to it: sensor noise that grows in the
// dark, exposure that drifts and answers a train that fills part of the picture, trains of
// several kinds (a double-decker with windows, a freight train with gaps and empty wagons, a
// dark train with lit windows at night), weather in front of it all, a camera that settles a
// pixel or two after a train, light that changes at once.
//
// The plain "demo" stays exactly as it was; these are for watching a detector at work.
#include "demo/DemoScene.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace demo {

enum class Condition { Day, Fast, Night, Shake, Rain, Snow, BothWays, Standing, Lights };
enum class Pace { Slow, Real, Double };

struct Conditions {
    Condition condition = Condition::Day;
    Pace pace = Pace::Real;
    bool operator==(const Conditions&) const = default;
};

// "demo:night" or "demo:night:double"; nothing for any other source, plain "demo" included.
std::optional<Conditions> parseConditions(const QString& source);
QString sourceFor(Conditions conditions);
QString conditionName(Condition condition);
QString paceName(Pace pace);
// Every condition "demo:" takes, in a fixed order.
const QVector<Condition>& allConditions();
const QVector<Pace>& allPaces();

enum class Kind { Yellow, DoubleDeck, Freight, NightDoubleDeck };

// One train's way through the picture. Its front enters at one edge and its rear leaves at the
// other; a train that stops does so with its front at stopAt pixels into the picture.
struct Run {
    qint64 enterMs = 0;
    qint64 clearMs = 0;
    bool leftToRight = true;
    int length = 0;   // pixels
    double speed = 0; // pixels a second while it runs
    Kind kind = Kind::Yellow;
    double stopAt = -1; // pixels its front has come when it stands; negative: it never stops
    qint64 standMs = 0;

    // How far its front has come into the picture at scene time ms, in pixels.
    double travelled(qint64 ms) const;
    // When its front reaches column x, and when its rear has left it: the span of time in
    // which the train covers that column.
    qint64 reachesMs(int x) const;
    qint64 leavesMs(int x) const;
};

// What a frame's worth of scene is made of, fixed once per frame.
struct FrameState;

class World {
public:
    explicit World(Conditions conditions);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Conditions conditions() const { return conditions_; }
    // The trains of the first hours, in order; none in "lights".
    const QVector<Run>& runs() const { return runs_; }
    // One frame of the scene: what it is made of is worked out once, its pixels on demand.
    class Frame {
    public:
        Frame(Frame&&) noexcept;
        ~Frame();
        // The part inside rect, as 24-bit blue-green-red rows of rect's width, without making
        // the rest: what a watcher that reads a few pixels of each frame costs.
        void renderRect(const QRect& rect, uchar* bgr) const;

    private:
        friend class World;
        Frame(const World& world, std::unique_ptr<FrameState> state);
        const World* world_;
        std::unique_ptr<FrameState> state_;
    };
    // The frame at scene time ms; number draws its sensor noise.
    Frame frame(qint64 ms, quint32 number) const;
    // The whole picture at scene time ms.
    QImage render(qint64 ms, quint32 number) const;
    // Whole pixels the camera has moved by at ms (it settles after some trains in "shake").
    QPoint cameraShift(qint64 ms) const;

private:
    std::unique_ptr<FrameState> stateAt(qint64 ms, quint32 frame) const;

    Conditions conditions_;
    QVector<Run> runs_;
    int hills_[Width];
};

} // namespace demo
