#include "platform/ui/FamilyFontSet.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <unicode/uchar.h>
#include <map>
#include <set>

namespace platform::ui {

namespace {

std::vector<std::string> splitFamilies(std::string_view list) {
  std::vector<std::string> families;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) families.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return families;
}

std::string escapedForXML(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Keeps from the system's fonts those of the named families, matched as fontconfig lists fonts
// (case and spaces ignored, any of a font's family names).
std::string selectionRules(const std::set<std::string>& families) {
  std::string xml = "<?xml version=\"1.0\"?><fontconfig><selectfont><acceptfont>";
  for (const auto& family : families) {
    xml += "<pattern><patelt name=\"family\"><string>" + escapedForXML(family) +
           "</string></patelt></pattern>";
  }
  return xml + "</acceptfont><rejectfont><pattern/></rejectfont></selectfont></fontconfig>";
}

// Characters that start or join an emoji sequence, which Pango draws from the "emoji" family
// whatever the run's families are.
bool takesEmojiFamily(gunichar c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) || c == 0x200D ||
         c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

struct FamilyFontSet::Impl {
  FcConfig* config = nullptr;
  std::map<std::string, FcCharSet*, std::less<>> coverage;  // by family list
};

FamilyFontSet::FamilyFontSet(const std::vector<std::string>& familyLists)
    : impl_(std::make_unique<Impl>()) {
  std::set<std::string> families;
  for (const auto& list : familyLists) {
    for (auto& family : splitFamilies(list)) families.insert(std::move(family));
  }
  // The rules of the default configuration, as FcInit loads them, with no fonts yet; the fonts
  // then come from the same folders in the same order, less those the selection turns away.
  impl_->config = FcInitLoadConfig();
  if (!impl_->config) return;
  const std::string rules = selectionRules(families);
  if (!FcConfigParseAndLoadFromMemory(impl_->config,
                                      reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) ||
      !FcConfigBuildFonts(impl_->config)) {
    FcConfigDestroy(impl_->config);
    impl_->config = nullptr;
    return;  // no set and no coverage: every text takes the full set
  }
  FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
  for (const auto& list : familyLists) {
    if (impl_->coverage.contains(list)) continue;  // two designs may share one list
    FcCharSet* union_ = FcCharSetCreate();
    for (const auto& family : splitFamilies(list)) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      if (FcFontSet* fonts = FcFontList(impl_->config, pattern, objects)) {
        for (int i = 0; i < fonts->nfont; ++i) {
          FcCharSet* charset = nullptr;
          if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
            FcCharSetMerge(union_, charset, nullptr);
          }
        }
        FcFontSetDestroy(fonts);
      }
      FcPatternDestroy(pattern);
    }
    impl_->coverage.emplace(list, union_);
  }
  FcObjectSetDestroy(objects);
}

FamilyFontSet::~FamilyFontSet() {
  for (const auto& [list, charset] : impl_->coverage) FcCharSetDestroy(charset);
  if (impl_->config) FcConfigDestroy(impl_->config);
}

FcConfig* FamilyFontSet::config() const { return impl_->config; }

bool FamilyFontSet::covers(std::string_view familyList, std::string_view text) const {
  const auto it = impl_->coverage.find(familyList);
  if (it == impl_->coverage.end()) return false;
  const FcCharSet* charset = it->second;
  // Pango ellipsizes with "…", or with "..." where the font has no "…".
  if (!FcCharSetHasChar(charset, 0x2026) || !FcCharSetHasChar(charset, '.')) return false;
  const char* end = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end)) return false;
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (takesEmojiFamily(c) || !FcCharSetHasChar(charset, c)) return false;
  }
  return true;
}

}  // namespace platform::ui
