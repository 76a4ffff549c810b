// Decoding in hardware where GStreamer offers it: VA-API on PCs, V4L2 decoders on ARM boards.
#include "capture/FrameSource.h"

#include <algorithm>
#include <cstring>
#include <gst/gst.h>

namespace capture {
namespace {

bool inHardware(GstElementFactory* factory) {
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Hardware");
}

} // namespace

void preferHardwareDecoders() {
    // A hardware decoder's plugin registers it only where a device can run it; some still rank
    // it below the software decoders, or not at all, which decodebin then never picks.
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    guint software = GST_RANK_PRIMARY;
    for (GList* item = decoders; item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (!inHardware(factory))
            software = std::max(software, gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)));
    }
    for (GList* item = decoders; item; item = item->next) {
        auto* feature = GST_PLUGIN_FEATURE(item->data);
        if (inHardware(GST_ELEMENT_FACTORY(feature)) &&
            gst_plugin_feature_get_rank(feature) <= software)
            gst_plugin_feature_set_rank(feature, software + 1);
    }
    gst_plugin_feature_list_free(decoders);
}

} // namespace capture
