#pragma once

/** The current-preset id that the processor publishes and the editor's preset box shows:
    0 for none, 1 to 9999 for a factory preset (index + 1), 10000 + n for user preset n of the
    preset library's sorted list. */
namespace PresetId
{
inline constexpr int none = 0;
inline constexpr int firstUser = 10000;

constexpr int forFactory (int index) noexcept { return index + 1; }
constexpr int forUser (int index) noexcept { return firstUser + index; }

constexpr bool isFactory (int id) noexcept { return id >= 1 && id < firstUser; }
constexpr bool isUser (int id) noexcept { return id >= firstUser; }

constexpr int factoryIndex (int id) noexcept { return id - 1; }
constexpr int userIndex (int id) noexcept { return id - firstUser; }
} // namespace PresetId
