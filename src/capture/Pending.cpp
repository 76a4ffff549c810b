// Placeholder until the capture library lands.
#include "app/Unit1.h"
#include "capture/CaptureWindow.h"

namespace capture {
namespace {
// Being a function-local static, the string is built at the first call, so it is ready even for a
// caller that runs while other files' globals are still being initialised. It is handed out by
// reference: the setter writes the same object the getter then copies.
QString& source() {
    static QString s;
    return s;
}
} // namespace
void setDriverSource(const QString& s) { source() = s; }
QString driverSource() { return source(); }
struct CaptureWindow::Impl {};
CaptureWindow::CaptureWindow() = default;
CaptureWindow::~CaptureWindow() = default;
std::unique_ptr<CaptureWindow> CaptureWindow::create(const QString&) {
    return std::unique_ptr<CaptureWindow>(new CaptureWindow());
}
bool CaptureWindow::driverConnect(int) { return false; }
bool CaptureWindow::driverDisconnect() { return false; }
bool CaptureWindow::grabFrame() { return false; }
bool CaptureWindow::saveDib(const QString&) { return false; }
} // namespace capture

void TForm1::connect() { capwnd = capture::CaptureWindow::create(QStringLiteral("trein")); }
void TForm1::disconnect() {}
void TForm1::grabframe() {}
