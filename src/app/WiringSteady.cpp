// Steady detection: the picture of the train goes to the record, its scores to the graph, what
// it can't do to the notice board (a passing remark for a minute, a lasting problem while it
// lasts).
#include "app/SteadyRunner.h"
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "platform/NoticeBoard.h"
#include "record/PassageKeeper.h"
#include "scores/ScoreHistory.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds RemarkLifetime{60000};

} // namespace

void Wiring::wireSteady() {
    using scores::ScoreHistory;

    connect(steady_, &SteadyRunner::pictureOfTrain, keeper_,
            [this](const QImage& picture) { keeper_->onBlock2(picture); });
    connect(steady_, &SteadyRunner::scored, history_, &ScoreHistory::steadyMeasured);
    connect(&form_, &TForm1::steadyDetectionChanged, history_, &ScoreHistory::setSteady);
    connect(&steady_->detector(), &steady::SteadyDetector::notice, this,
            [this](const QString& text) {
                notices_->post(SteadyNotice, text, QString(), RemarkLifetime);
            });
    connect(&steady_->detector(), &steady::SteadyDetector::problem, this,
            [this](const QString& text) { notices_->post(SteadyProblemNotice, text); });
    connect(&form_, &TForm1::steadyDetectionChanged, this, [this](bool on) {
        if (!on) {
            notices_->post(SteadyNotice, QString());
            notices_->post(SteadyProblemNotice, QString());
        }
    });
}
