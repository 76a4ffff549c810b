// The camera's health: each grab of a scan tick, each second, the end of watching; its state in
// the third panel, what it could not write in the middle one.
#include "app/Unit1.h"
#include "app/Wiring.h"
#include "camerahealth/CameraHealth.h"
#include "capture/CaptureWindow.h"
#include "platform/Clock.h"
#include "platform/NoticeBoard.h"

void Wiring::wireCameraHealth() {
    using camerahealth::CameraHealth;

    connect(&form_, &TForm1::grabbed, health_, [this](bool frame) {
        // A picture that stands still too long is no picture, and the camera is linked anew
        // as the back-off allows.
        capture::CaptureWindow* camera = form_.captureWindow();
        health_->grabbed(frame, frame && camera && still_.same(camera->frame()));
        const bool still = health_->stillTooLong(platform::clock().now().toMSecsSinceEpoch());
        capture::setPictureStill(still);
        if (still && camera)
            camera->driverReopen();
    });
    connect(&form_, &TForm1::clockTicked, health_,
            [this] { health_->second(form_.CheckBox3->isChecked()); });
    connect(&form_, &TForm1::closing, health_, &CameraHealth::stop);
    connect(health_, &CameraHealth::panel, this, [this](const QString& text, const QString& tip) {
        form_.StatusBar1->setPanelText(TForm1::CameraPanel, text);
        form_.StatusBar1->setPanelToolTip(TForm1::CameraPanel, tip);
    });
    connect(health_, &CameraHealth::missing, this, [this](const QString& notice) {
        form_.StatusBar1->showNotice(TForm1::CameraPanel, notice);
    });
    connect(health_, &CameraHealth::notice, this,
            [this](const QString& text) { notices_->post(OutagesNotice, text); });
}
