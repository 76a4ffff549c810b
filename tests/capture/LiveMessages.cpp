#include "LiveMessages.h"

#include <QMutex>
#include <QStringList>
#include <gst/gst.h>
#include <unordered_set>

namespace capturetest {
namespace {

QMutex liveLock;
std::unordered_set<const GstMiniObject*> live;
quint64 madeCount = 0;

// The hooks' signature (gsttracerutils.h, not installed).
void onCreated(GObject*, GstClockTime, GstMiniObject* object) {
    if (object->type == GST_TYPE_MESSAGE) {
        const QMutexLocker lock(&liveLock);
        live.insert(object);
        ++madeCount;
    }
}

// Before the message is freed: its type can still be read under the lock.
void onDestroyed(GObject*, GstClockTime, GstMiniObject* object) {
    if (object->type == GST_TYPE_MESSAGE) {
        const QMutexLocker lock(&liveLock);
        live.erase(object);
    }
}

// A tracer of our own, only to hang the hooks on: GstTracer itself can't be made.
GType counterType() {
    static const GType type = g_type_register_static_simple(
        GST_TYPE_TRACER, "SpoorwachtTestMessageCounter", sizeof(GstTracerClass), nullptr,
        sizeof(GstTracer), nullptr, GTypeFlags(0));
    return type;
}

} // namespace

LiveMessages::LiveMessages() {
    static const bool hooked = [] {
        gst_init(nullptr, nullptr);
        // It lives as long as the program.
        auto* tracer = GST_TRACER(g_object_new(counterType(), nullptr));
        gst_tracing_register_hook(tracer, "mini-object-created", G_CALLBACK(onCreated));
        gst_tracing_register_hook(tracer, "mini-object-destroyed", G_CALLBACK(onDestroyed));
        return true;
    }();
    (void)hooked;
}

std::map<QString, int> LiveMessages::byType() const {
    std::map<QString, int> count;
    const QMutexLocker lock(&liveLock);
    for (const GstMiniObject* object : live)
        ++count[QString::fromUtf8(
            GST_MESSAGE_TYPE_NAME(reinterpret_cast<const GstMessage*>(object)))];
    return count;
}

int LiveMessages::total() const {
    const QMutexLocker lock(&liveLock);
    return int(live.size());
}

quint64 LiveMessages::made() const {
    const QMutexLocker lock(&liveLock);
    return madeCount;
}

std::string LiveMessages::described(const std::map<QString, int>& byType) {
    QStringList parts;
    for (const auto& [type, n] : byType)
        parts << QStringLiteral("%1 %2").arg(n).arg(type);
    return parts.join(QStringLiteral(", ")).toStdString();
}

} // namespace capturetest
