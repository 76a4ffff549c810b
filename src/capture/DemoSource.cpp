// The "demo" source: the demo's scene made on the spot as a camera's frames.
#include "capture/BlockTap.h"
#include "capture/FrameFitting.h"
#include "capture/FrameSource.h"
#include "demo/DemoConditions.h"
#include "demo/DemoScene.h"

namespace capture {
namespace {

// Made on the spot when grabbed: the scene is a function of the program's clock, so there is
// nothing to run between grabs. While the block tap is on, it is asked every 40 ms for the
// tap's pixels of the frames a camera would have delivered since.
class DemoSource final : public FrameSource {
public:
    DemoSource(std::shared_ptr<ReplayPlace> place, std::optional<demo::Conditions> conditions,
               std::shared_ptr<BlockTap> tap)
        : FrameSource(std::move(tap)), place_(std::move(place)) {
        if (conditions)
            world_ = std::make_unique<demo::World>(*conditions);
        tapMs_ = clockMs();
        if (BlockTap* sampled = this->tap())
            sampled->setPuller(this, [this] { feedTap(); });
    }
    ~DemoSource() override {
        if (BlockTap* sampled = tap())
            sampled->dropPuller(this);
    }

    bool grab(QImage& frame) override {
        const qint64 sceneMs = clockMs() - place_->demoOriginMs.value_or(0);
        frame = world_ ? world_->render(sceneMs, place_->demoFrames++)
                       : demo::render(sceneMs, place_->demoFrames++);
        return true;
    }
    bool delivering() const override { return true; }

private:
    void feedTap();

    std::shared_ptr<ReplayPlace> place_;
    std::unique_ptr<demo::World> world_;
    qint64 tapMs_ = 0;
    quint32 tapFrames_ = 0;
};

// A camera's 25 frames a second.
constexpr qint64 DemoFrameMs = 40;

void DemoSource::feedTap() {
    BlockTap& tap = *this->tap();
    const qint64 now = clockMs();
    // From now on after a pause or a clock set back: no burst of the frames in between.
    if (now < tapMs_ || now - tapMs_ > 2000)
        tapMs_ = now - DemoFrameMs;
    const TapLayout layout = tap.layout();
    for (qint64 t = tapMs_ + DemoFrameMs; t <= now; t += DemoFrameMs) {
        tapMs_ = t;
        if (!tap.wants(t, false))
            continue;
        const qint64 sceneMs = t - place_->demoOriginMs.value_or(0);
        // Its own noise, apart from the frames grabbed.
        const quint32 number = 0x80000000u | ++tapFrames_;
        TapSample sample;
        sample.ms = t;
        sample.number = number;
        std::optional<demo::World::Frame> frame;
        if (world_)
            frame.emplace(world_->frame(sceneMs, number));
        const bool read = extract(
            layout, QSize(demo::Width, demo::Height),
            [&](const QRect& rect, uint8_t* bgr) {
                if (frame)
                    frame->renderRect(rect, bgr);
                else
                    demo::renderRect(sceneMs, number, rect, bgr);
                return true;
            },
            sample);
        if (!read)
            continue;
        if (tap.pictureWanted()) {
            const QImage whole =
                world_ ? world_->render(sceneMs, number) : demo::render(sceneMs, number);
            sample.picture = layout.box.isEmpty() ? whole.convertToFormat(QImage::Format_BGR888)
                                                  : fitInside(whole, layout.box);
        }
        tap.offer(std::move(sample));
    }
}

} // namespace

std::unique_ptr<FrameSource> openDemoSource(const QString& source,
                                            const std::shared_ptr<BlockTap>& tap) {
    std::optional<demo::Conditions> conditions;
    if (source != QLatin1String("demo")) {
        conditions = demo::parseConditions(source);
        if (!conditions)
            return nullptr;
    }
    auto place = replayPlace();
    if (!place->demoOriginMs)
        place->demoOriginMs = clockMs();
    return std::make_unique<DemoSource>(std::move(place), conditions, tap);
}

} // namespace capture
