#include "update/UpdateConnection.h"

#include <QIODevice>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

} // namespace

bool UpdateConnection::connectTo(const QString &host, quint16 port, QString &error)
{
    disconnect();
    if (host.isEmpty()) {
        error = QStringLiteral("No update server is set.");
        return false;
    }
    m_socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    if (!m_socket.waitForConnected(m_connectTimeoutMs)) {
        error = m_socket.errorString();
        m_socket.abort();
        return false;
    }
    return true;
}

bool UpdateConnection::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void UpdateConnection::disconnect()
{
    m_pending.clear();
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return;
    m_socket.readAll();
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

QByteArray UpdateConnection::encodeLine(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // CR or LF inside the text would split it into two request lines.
        bytes += (unit < 128 && unit != u'\r' && unit != u'\n') ? static_cast<char>(unit) : '?';
    }
    bytes += "\r\n";
    return bytes;
}

QString UpdateConnection::decodeLine(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += value < 128 ? QChar(value) : QChar(QChar::ReplacementCharacter);
    }
    return text;
}

bool UpdateConnection::writeLine(const QString &text)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = encodeLine(text);
    if (m_socket.write(bytes) != bytes.size())
        return false;
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(m_readTimeoutMs))
            return false;
    }
    return true;
}

bool UpdateConnection::waitForInput()
{
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_readTimeoutMs))
        return false;
    m_pending += m_socket.readAll();
    return true;
}

QString UpdateConnection::readLine()
{
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return decodeLine(line);
        }
        if (m_pending.size() > MaxLineLength)
            return QString();
        if (!waitForInput()) {
            if (m_socket.state() == QAbstractSocket::ConnectedState || m_pending.isEmpty())
                return QString();
            QByteArray last;
            last.swap(m_pending);
            if (last.endsWith('\r'))
                last.chop(1);
            return decodeLine(last);
        }
    }
}

bool UpdateConnection::readBytes(QIODevice &target, qint64 count, QString &error)
{
    qint64 remaining = count;
    // Bytes that arrived together with the reply lines come first.
    if (!m_pending.isEmpty() && remaining > 0) {
        const qint64 take = qMin<qint64>(remaining, m_pending.size());
        if (target.write(m_pending.constData(), take) != take) {
            error = target.errorString();
            return false;
        }
        m_pending.remove(0, take);
        remaining -= take;
    }
    while (remaining > 0) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_readTimeoutMs)) {
            error = m_socket.state() == QAbstractSocket::ConnectedState
                        ? QStringLiteral("Read timed out.")
                        : QStringLiteral("Connection closed by the update server.");
            return false;
        }
        const QByteArray chunk = m_socket.read(qMin(remaining, ChunkSize));
        if (target.write(chunk) != chunk.size()) {
            error = target.errorString();
            return false;
        }
        remaining -= chunk.size();
    }
    return true;
}

bool UpdateConnection::hasMoreInput()
{
    if (!m_pending.isEmpty() || m_socket.bytesAvailable() > 0)
        return true;
    return m_socket.state() == QAbstractSocket::ConnectedState && m_socket.waitForReadyRead(TrailingInputWaitMs) &&
           m_socket.bytesAvailable() > 0;
}
