/*
 * Each lookup walks a constant table from the front and returns the first exact, case-sensitive
 * match. A miss comes back as nullptr or nullopt, which leaves the fallback to the caller.
 */
#include "story/cast_tables.hpp"

namespace Orvanel::Story::Cast {

const RoleHires* FindRole(std::u16string_view character) {
  for (const RoleHires& role : HireTable) {
    if (role.role == character) {
      return &role;
    }
  }
  return nullptr;
}

std::optional<std::u16string_view> HireName(const RoleHires& role, std::u16string_view tierValue) {
  for (const HireTier& tier : role.tiers) {
    if (tier.tierValue == tierValue) {
      return tier.hireName;
    }
  }
  return std::nullopt;
}

// `field` is a pointer to member, so one table row serves any passage: with the lawyer role and a
// `lawyer` field of "lawyer_medium", this gives "Lucia Ferrant".
std::optional<std::u16string_view> HireNameIn(const RoleHires& role, const JSON::LevelType& level) {
  return HireName(role, level.*role.field);
}

std::optional<std::u16string_view> OfficeBackground(std::u16string_view officeValue) {
  for (const OfficeChoice& choice : OfficeTable) {
    if (choice.officeValue == officeValue) {
      return choice.backgroundKey;
    }
  }
  return std::nullopt;
}

std::optional<std::u16string_view> FixedNamePlate(std::u16string_view character) {
  for (const NamePlate& plate : NamePlateTable) {
    if (plate.character == character) {
      return plate.text;
    }
  }
  return std::nullopt;
}

} // namespace Orvanel::Story::Cast
