#pragma once
// A camera that serves Motion JPEG over HTTP, as many IP cameras do: one JPEG after another in a
// multipart/x-mixed-replace reply, ten a second unless told, on 127.0.0.1 only.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>
#include <vector>

namespace capturetest {

class MjpegHttpServer {
public:
    // Serves frame (a JPEG) to every client until destroyed.
    explicit MjpegHttpServer(QByteArray frame);
    // Serves frames in turn, over and over, framesPerSecond of them a second.
    MjpegHttpServer(std::vector<QByteArray> frames, int framesPerSecond);
    ~MjpegHttpServer();
    MjpegHttpServer(const MjpegHttpServer&) = delete;
    MjpegHttpServer& operator=(const MjpegHttpServer&) = delete;

    // http://127.0.0.1:<port>/video.mjpg, or empty when the server couldn't start.
    QString url() const;
    int clientsServed() const { return clients_; }

private:
    void serve();
    void stream(int client);

    std::vector<QByteArray> frames_;
    int framesPerSecond_ = 10;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> clients_{0};
    std::thread thread_;
    std::vector<std::thread> streams_;
};

} // namespace capturetest
