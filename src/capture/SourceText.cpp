#include "capture/SourceText.h"

#include <QRegularExpression>
#include <QStringList>

namespace capture {
namespace {

const QString Mask = QStringLiteral("***");

// The start of an address: a scheme and "://".
const QRegularExpression& schemePattern() {
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://)"));
    return pattern;
}

// A property as a pipeline description sets it, after a blank, a "!" or the start: its value in
// double quotes (with backslash escapes), in single quotes, or bare up to a blank or a "!".
const QRegularExpression& propertyPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:^|[\s!])([A-Za-z][\w\-]*)=("(?:[^"\\]|\\.)*"?|'[^']*'?|[^\s!]*))"));
    return pattern;
}

// key=value pairs between "&" or ";", each value of a key that names a secret masked.
QString maskQuery(const QString& query) {
    static const QRegularExpression pair(QStringLiteral(R"(([^&;=]*)=([^&;]*))"));
    QString out;
    qsizetype last = 0;
    for (auto it = pair.globalMatch(query); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(2) == 0 || !namesASecret(m.captured(1)))
            continue;
        out += query.mid(last, m.capturedStart(2) - last) + Mask;
        last = m.capturedEnd(2);
    }
    return out + query.mid(last);
}

// One address, from its scheme on. The user part ends at the last "@" before the query: a
// password may hold "@", "/" or ":" unencoded, and all of it goes.
QString maskAddress(QString address, qsizetype authority) {
    qsizetype head = address.size();
    for (QChar end : {QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = address.indexOf(end, authority); at >= 0)
            head = std::min(head, at);
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), head - 1);
    if (at >= authority)
        address.replace(authority, at - authority, Mask);
    const qsizetype query = address.indexOf(QLatin1Char('?'), authority);
    if (query < 0)
        return address;
    qsizetype fragment = address.indexOf(QLatin1Char('#'), query);
    if (fragment < 0)
        fragment = address.size();
    return address.left(query + 1) + maskQuery(address.mid(query + 1, fragment - query - 1)) +
           address.mid(fragment);
}

// Every address in text. A lone address is one whole, blanks included; inside a pipeline or a
// message an address ends at a blank or a quote, or at its closing quote when it is quoted.
QString maskAddresses(const QString& text, bool lone) {
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatch m = schemePattern().match(text); m.hasMatch();
         m = schemePattern().match(text, last)) {
        const qsizetype start = m.capturedStart();
        qsizetype end = text.size();
        const QChar before = start > 0 ? text[start - 1] : QChar();
        if (!lone && (before == QLatin1Char('"') || before == QLatin1Char('\''))) {
            end = text.indexOf(before, m.capturedEnd());
            if (end < 0)
                end = text.size();
        } else if (!lone) {
            end = m.capturedEnd();
            while (end < text.size() && !text[end].isSpace() && text[end] != QLatin1Char('"') &&
                   text[end] != QLatin1Char('\''))
                ++end;
        }
        out += text.mid(last, start - last) +
               maskAddress(text.mid(start, end - start), m.capturedLength());
        last = end;
        if (last >= text.size())
            break;
    }
    return out + text.mid(last);
}

QString maskProperties(const QString& text) {
    QString out;
    qsizetype last = 0;
    for (auto it = propertyPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(2) == 0 || !namesASecret(m.captured(1)))
            continue;
        out += text.mid(last, m.capturedStart(2) - last) + Mask;
        last = m.capturedEnd(2);
    }
    return out + text.mid(last);
}

} // namespace

bool isPipelineSource(const QString& source) {
    return source.startsWith(QLatin1String("gst:"));
}

bool namesASecret(const QString& name) {
    const QString lower = name.toLower();
    for (const char* part : {"password", "passwd", "pwd", "secret", "token"})
        if (lower.contains(QLatin1String(part)))
            return true;
    static const QStringList words{"pw",        "pwd",        "psw",        "pas",      "pass",
                                   "passwd",    "password",   "passphrase", "loginpas", "secret",
                                   "token",     "key",        "apikey",     "auth",     "sig",
                                   "signature", "credential", "credentials"};
    static const QRegularExpression apart(QStringLiteral("[^a-z0-9]+"));
    for (const QString& word : lower.split(apart, Qt::SkipEmptyParts))
        if (words.contains(word))
            return true;
    return false;
}

QString withoutSecrets(const QString& source) {
    if (isPipelineSource(source))
        return maskAddresses(maskProperties(source), false);
    const QRegularExpressionMatch address = schemePattern().match(source);
    return maskAddresses(source, address.hasMatch() && address.capturedStart() == 0);
}

} // namespace capture
