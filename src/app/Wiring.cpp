#include "app/Wiring.h"

#include "app/PassageNews.h"
#include "app/SteadyRunner.h"
#include "app/Unit1.h"
#include "camerahealth/CameraHealth.h"
#include "capture/BlockTap.h"
#include "platform/NoticeBoard.h"
#include "record/PassageKeeper.h"
#include "scores/ScoreHistory.h"

Wiring::Wiring(TForm1& form)
    : QObject(&form), form_(form),
      notices_(std::make_unique<platform::NoticeBoard>(*form.StatusBar1, TForm1::NoticePanel)),
      tap_(std::make_shared<capture::BlockTap>()), history_(new scores::ScoreHistory(this)),
      keeper_(new record::PassageKeeper([&form] { return frameInView(form); }, this)),
      health_(new camerahealth::CameraHealth(this)), steady_(new SteadyRunner(form, tap_, this)) {
    wireRecord();
    wireCameraHealth();
    // After the camera's health has heard of the second.
    wireUnseenTrains();
    wireSteady();
    wireMenus();
    // Word of each train: notifications and the user's program, after the setup menu.
    wirePassageNews(*this);
}

Wiring::~Wiring() = default;
