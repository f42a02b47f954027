#pragma once
// Who stands behind the story's indirect keys: the people hired for each role in three price
// tiers, the office pictures, and the fixed name plates. Plain data, shared by the story
// controller (portraits, name plate, what is saved) and the author tool (which pictures must
// exist).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "story/level_type.hpp"

namespace Orvanel::Story::Cast {

// The character key of the player, shown in the left slot.
inline constexpr std::u16string_view PlayerKey = u"you";
// The name plate of a passage without a character.
inline constexpr std::u16string_view NoSpeakerPlate = u"...";
// A background key that stands for the office the player has chosen.
inline constexpr std::u16string_view OfficeBackgroundKey = u"office";

struct HireTier {
  std::u16string_view tierValue; // what the passage's field of the role holds
  std::u16string_view hireName;  // the name plate text and the portrait key
};

struct RoleHires {
  std::u16string_view role;               // the character key of the role
  std::u16string JSON::LevelType::*field; // the passage field that names the tier
  std::array<HireTier, 3> tiers;          // cheap, medium, expensive
};

// The cheap tier's value is the role key itself; the developer's other tiers start with "dev_".
inline const std::array<RoleHires, 5> HireTable = {{
    {u"designer",
     &JSON::LevelType::designer,
     {{{u"designer", u"Noreen Valt"},
       {u"designer_medium", u"Teddy Orwin"},
       {u"designer_expensive", u"Carla Beaumain"}}}},
    {u"product",
     &JSON::LevelType::product,
     {{{u"product", u"Oskar Lindqvar"},
       {u"product_medium", u"Rhea Tamsin"},
       {u"product_expensive", u"Desmond Holloway"}}}},
    {u"assistant",
     &JSON::LevelType::assistant,
     {{{u"assistant", u"Felix Marrow"},
       {u"assistant_medium", u"Ingrid Sallow"},
       {u"assistant_expensive", u"Celeste Varga"}}}},
    {u"lawyer",
     &JSON::LevelType::lawyer,
     {{{u"lawyer", u"Dorian Hale"},
       {u"lawyer_medium", u"Lucia Ferrant"},
       {u"lawyer_expensive", u"Gideon Pryce"}}}},
    {u"developer",
     &JSON::LevelType::developer,
     {{{u"developer", u"Theo Brannock"},
       {u"dev_medium", u"Kenji Aoba"},
       {u"dev_expensive", u"Victor Ashdown"}}}},
}};

struct OfficeChoice {
  std::u16string_view officeValue;   // what the passage's `office` holds
  std::u16string_view backgroundKey; // the picture shown for the "office" background
};

inline constexpr std::array<OfficeChoice, 3> OfficeTable = {{
    {u"office", u"info_start_office_cheap"},
    {u"office_medium", u"info_start_office_medium"},
    {u"office_expensive", u"info_start_office_expensive"},
}};

struct NamePlate {
  std::u16string_view character;
  std::u16string_view text;
};

// Fixed name plates; a role key shows its hire's name, an empty character NoSpeakerPlate and any
// other key itself.
inline constexpr std::array<NamePlate, 12> NamePlateTable = {{
    {u"you", u"You"},
    {u"expensive_marketing", u"Nadia"},
    {u"cheap_marketing", u"Tomas"},
    {u"stylist", u"Zara"},
    {u"security", u"Security"},
    {u"jordan_vance", u"Jordan Vance"},
    {u"jordan_vance_sport", u"Jordan Vance"},
    {u"jordan_assistant", u"Jordan's Assistant"},
    {u"fund_employee", u"Rupert"},
    {u"prosecutor", u"Prosecutor"},
    {u"airport_hostess", u"Hostess"},
    {u"judge", u"Judge"},
}};

// The role of a character key, or nullptr when it is not one of the five role keys.
const RoleHires* FindRole(std::u16string_view character);
// The hire that the passage's field of `role` names, or nothing when it names none of the tiers
// (the saved hire of the role applies then).
std::optional<std::u16string_view> HireNameIn(const RoleHires& role, const JSON::LevelType& level);
std::optional<std::u16string_view> HireName(const RoleHires& role, std::u16string_view tierValue);
// The office picture for an `office` value, or nothing when it is not in the table.
std::optional<std::u16string_view> OfficeBackground(std::u16string_view officeValue);
// The fixed plate of a character key, or nothing (roles, the empty key and other keys).
std::optional<std::u16string_view> FixedNamePlate(std::u16string_view character);

} // namespace Orvanel::Story::Cast
