// Base64Alphabet.h - the Base64 digits and the values the encoder and decoder share.
#pragma once

namespace Qor {
namespace Core {
namespace Base64 {

// The 64 digits and, at index 64, the pad character.
constexpr char kALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// The value of "=": it takes a digit's place and is no digit.
constexpr unsigned char kPAD = 64;

} // namespace Base64
} // namespace Core
} // namespace Qor
