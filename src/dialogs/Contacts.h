#pragma once

namespace ks::contacts {

// How to reach the makers; both dialogs show the same lines.
inline constexpr const char* kMail = "synth@kreidon.example";
inline constexpr const char* kWeb = "www.kreidon.example";
inline constexpr const char* kCredit = "Made by Torvanek, 2026";

}  // namespace ks::contacts
