#pragma once
// A camera source as text: whether it is a GStreamer pipeline, and how it is shown and written
// down without the secrets an address or a pipeline may hold. Plain text work, no GStreamer.
#include <QString>

namespace capture {

// "gst:" and a pipeline description.
bool isPipelineSource(const QString& source);

// The source as the status bar, outages.csv, stderr and the setup's messages show it: the whole
// user part of every address (scheme://user:password@host) becomes "***", and so does the value
// of every query parameter (?pwd=...) and pipeline property (user-pw=...) whose name names a
// secret. Everything else is left as it is.
QString withoutSecrets(const QString& source);

// Whether a query key or a property names a secret: one of its words (split at anything but a
// letter or a digit) is pw, pwd, psw, pas, pass, passwd, password, passphrase, loginpas, secret,
// token, key, apikey, auth, sig, signature, credential or credentials, or the name holds
// password, passwd, pwd, secret or token anywhere (userpwd, accesstoken). Any case.
bool namesASecret(const QString& name);

} // namespace capture
