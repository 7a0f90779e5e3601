#pragma once

#include <QByteArray>

#include <vector>

namespace Zarvel::App {

// Converts a byte container to the settings' byte vector and back, byte for byte.
template <class Bytes>
struct ByteArrayConverter;

template <>
struct ByteArrayConverter<QByteArray> {
    static std::vector<unsigned char> ToVector(const QByteArray& bytes) {
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    static QByteArray FromVector(const std::vector<unsigned char>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
};

}  // namespace Zarvel::App
