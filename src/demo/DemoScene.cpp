#include "demo/DemoScene.h"

#include <algorithm>
#include <cmath>

namespace demo {

quint32 mix(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

namespace {

// Static texture of the landscape, -amount..amount.
int texture(int x, int y, int amount) {
    return int(mix(quint32(y * Width + x) * 2654435761U) % quint32(2 * amount + 1)) - amount;
}

Rgb shade(Rgb c, int d) {
    return {c.r + d, c.g + d, c.b + d};
}

} // namespace

int hillTop(int x) {
    return 84 + int(std::lround(6 * std::sin(x * 0.045) + 3 * std::sin(x * 0.13 + 1.0)));
}

Rgb landscape(int x, int y, int hill) {
    if (y < hill) {
        // Sky, lighter towards the horizon, with one small cloud.
        Rgb sky{120 + y * 55 / 90, 168 + y * 38 / 90, 228 + y * 10 / 90};
        const double cx = (x - 62) / 30.0, cy = (y - 30) / 9.0;
        if (cx * cx + cy * cy < 1.0)
            sky = {236, 240, 246};
        return sky;
    }
    if (y < 100)
        return shade({62, 98, 70}, texture(x, y, 4)); // distant hills
    if (y <= TrainBottom)
        return shade({76, 112, 54}, texture(x, y, 5)); // bushes behind the track
    if (y <= 151)
        return shade({168, 168, 174}, texture(x, y, 3)); // the rail
    if (y <= 162) {
        if (y <= 157 && x % 9 < 3)
            return shade({84, 64, 46}, texture(x, y, 3)); // sleepers
        return shade({116, 106, 94}, texture(x, y, 8));   // ballast
    }
    return shade({94, 148 - (y - 163) / 6, 58}, texture(x, y, 6)); // meadow
}

namespace {

// The train's colour at column u from its rear (0..TrainLength-1) and row y, or false where
// the rounded roof corners leave the landscape showing.
bool trainColour(int u, int y, Rgb& colour) {
    const int fromFront = TrainLength - 1 - u;
    if (y < 104 && (fromFront < 104 - y || u < 104 - y))
        return false;
    const int carriage = u / CarriageLength;
    const int v = u % CarriageLength;
    if (y < 100)
        colour = {232, 196, 30}; // roof
    else if (v < 2 && carriage > 0)
        colour = {228, 190, 36}; // coupling between carriages, no gap
    else if (y >= 104 && y <= 114 &&
             ((v >= 6 && v < 66 && (v - 6) % 15 < 10) || (carriage == 3 && v >= 66 && v < 73)))
        colour = {226, 188, 96}; // windows
    else if (y >= 120 && y <= 122)
        colour = {250, 230, 60}; // stripe
    else if (y >= 140)
        colour = {236, 200, 28}; // skirt
    else
        colour = {245, 212, 40}; // body
    return true;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

int trainFront(qint64 sceneMs) {
    const qint64 inPeriod = ((sceneMs % PeriodMs) + PeriodMs) % PeriodMs;
    return int(floorDiv(SpeedPxPerSecond * (inPeriod - EnterMs), 1000)) - 1;
}

namespace {

// One pixel of the scene at (x, y), red first, with its sensor noise.
void scenePixel(int x, int y, int front, int rear, quint32 seed, int hill, uchar* rgb) {
    Rgb c;
    if (!(y >= TrainTop && y <= TrainBottom && x >= rear && x <= front &&
          trainColour(x - rear, y, c)))
        c = landscape(x, y, hill);
    // Sensor noise: -1, 0 or +1 on each channel.
    const quint32 n = mix(seed + quint32(y * Width + x));
    const int channel[3] = {c.r + int(n % 3) - 1, c.g + int(n / 3 % 3) - 1,
                            c.b + int(n / 9 % 3) - 1};
    for (int i = 0; i < 3; ++i)
        rgb[i] = uchar(std::clamp(channel[i], 0, 255));
}

} // namespace

QImage render(qint64 sceneMs, quint32 frame) {
    QImage image(Width, Height, QImage::Format_RGB888);
    const int front = trainFront(sceneMs);
    const int rear = front - (TrainLength - 1);
    const quint32 seed = mix(frame * 0x9e3779b9U ^ quint32(sceneMs));
    int hills[Width];
    for (int x = 0; x < Width; ++x)
        hills[x] = hillTop(x);
    for (int y = 0; y < Height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < Width; ++x)
            scenePixel(x, y, front, rear, seed, hills[x], line + 3 * x);
    }
    return image;
}

void renderRect(qint64 sceneMs, quint32 frame, const QRect& rect, uchar* bgr) {
    const int front = trainFront(sceneMs);
    const int rear = front - (TrainLength - 1);
    const quint32 seed = mix(frame * 0x9e3779b9U ^ quint32(sceneMs));
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            uchar* out = bgr + 3 * (ptrdiff_t(y - rect.top()) * rect.width() + (x - rect.left()));
            uchar rgb[3] = {0, 0, 0};
            if (x >= 0 && y >= 0 && x < Width && y < Height)
                scenePixel(x, y, front, rear, seed, hillTop(x), rgb);
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
}

} // namespace demo
