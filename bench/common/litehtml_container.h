/*
 * Answers litehtml's layout questions with real font measurements and a fixed-height screen, while
 * the drawing callbacks do nothing. create_font puts a resolved face in a list and returns a
 * handle; text_width takes that handle back and fills the font's width cache as new strings
 * arrive. The width given at construction serves both the client rectangle and the media features,
 * and the folder decides whether style sheets are read at all.
 */
#pragma once
// litehtml's host for the benchmarks that time it beside us: text measured
// by the same font service as our measuring canvas (the family, weight and
// slant resolved alike, shaped widths), word widths kept per font as a real
// host would; images 0 x 0; nothing is drawn. Linked sheets are read from
// the page's folder when one is given.

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "page_files.h"
#include "platform/graphics/fonts.h"
#include "platform/text/ustring.h"

namespace benchlite {

class TMeasuringContainer : public litehtml::document_container {
public:
    explicit TMeasuringContainer(int AWidth, std::filesystem::path AFolder = {})
        : Width(AWidth)
        , Folder(std::move(AFolder))
    {
    }
    // Read afresh by get_client_rect and get_media_features, so a new value shows at litehtml's
    // next query.
    int Width;

    litehtml::uint_ptr create_font(const char* FaceName, int Size, int Weight, litehtml::font_style Italic, unsigned,
        litehtml::font_metrics* Fm) override
    {
        std::string family = FaceName ? FaceName : "";
        // Only the first family of the list counts; with no comma, find gives npos and the whole
        // string stays.
        family = family.substr(0, family.find(','));
        // Inner spaces go as well as quotes: "Open Sans", Arial ends as OpenSans.
        family.erase(std::remove_if(family.begin(), family.end(), [](char c) { return c == '"' || c == '\'' || c == ' '; }),
            family.end());
        TFont f { plat::TFontService::Default().Resolve(plat::UTF8ToString(family), Weight,
                      Italic == litehtml::fontStyleItalic),
            double(Size), {} };
        const plat::TFontMetrics m = f.Face->Metrics(f.Size);
        Fm->ascent = int(std::lround(m.Ascent));
        Fm->descent = int(std::lround(m.Descent));
        Fm->height = int(std::lround(m.LineHeight));
        // Half the unrounded ascent stands in for the x-height: an ascent of 14.6 gives ascent 15
        // but x_height 7.
        Fm->x_height = int(std::lround(m.Ascent / 2));
        Fonts.push_back(std::move(f));
        // The handle is the index plus one, so the first font is 1 and 0 is never handed out.
        return Fonts.size();
    }
    // Erasing an entry would shift the later ones and break their handles, so fonts stay until the
    // container goes.
    void delete_font(litehtml::uint_ptr) override { }
    int text_width(const char* Text, litehtml::uint_ptr Font) override
    {
        TFont& f = Fonts[Font - 1];
        // A string is shaped once per font; repeats cost only the look-up.
        auto [it, added] = f.Widths.try_emplace(Text, 0);
        if (added)
            it->second = int(std::lround(f.Face->MeasureText(plat::UTF8ToString(Text), f.Size)));
        return it->second;
    }
    void draw_text(litehtml::uint_ptr, const char*, litehtml::uint_ptr, litehtml::web_color,
        const litehtml::position&) override
    {
    }
    // Multiplying first keeps the ratio in integer arithmetic: 12 pt gives 16, 10 pt gives 13.
    int pt_to_px(int Pt) const override { return Pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override { }
    void load_image(const char*, const char*, bool) override { }
    void get_image_size(const char*, const char*, litehtml::size& Size) override { Size.width = Size.height = 0; }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override { }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override { }
    void set_caption(const char*) override { }
    void set_base_url(const char*) override { }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override { }
    void on_anchor_click(const char*, const litehtml::element::ptr&) override { }
    void set_cursor(const char*) override { }
    void transform_text(litehtml::tstring&, litehtml::text_transform) override { }
    void import_css(litehtml::tstring& Text, const litehtml::tstring& Url, litehtml::tstring& BaseUrl) override
    {
        if (Folder.empty())
            return;
        // A sheet's own imports resolve against that sheet's folder: from /p, css/a.css?v=2 reads
        // /p/css/a.css, and b.css imported there reads /p/css/b.css.
        const std::filesystem::path file = LocalLink(BaseUrl.empty() ? Folder : std::filesystem::path(BaseUrl).parent_path(), Url);
        // For a link that names no regular file, Text and BaseUrl stay as they came.
        if (!file.empty() && std::filesystem::is_regular_file(file)) {
            Text = ReadAll(file);
            BaseUrl = file.string();
        }
    }
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override { }
    void del_clip() override { }
    void get_client_rect(litehtml::position& Client) const override { Client = litehtml::position(0, 0, Width, 600); }
    std::shared_ptr<litehtml::element> create_element(
        const char*, const litehtml::string_map&, const std::shared_ptr<litehtml::document>&) override
    {
        // Null leaves litehtml to build its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& Media) const override
    {
        Media.type = litehtml::media_type_screen;
        Media.width = Media.device_width = Width;
        // Must match the height in get_client_rect, or media queries and layout would see
        // different viewports.
        Media.height = Media.device_height = 600;
        Media.color = 8;
        Media.resolution = 96;
    }
    void get_language(litehtml::tstring& Language, litehtml::tstring& Culture) const override
    {
        Language = "en";
        Culture.clear();
    }

private:
    struct TFont {
        plat::TFontHandle Face;
        double Size;
        // Keyed by text alone, as each entry has one face and one size.
        std::unordered_map<std::string, int> Widths;
    };
    std::filesystem::path Folder;
    std::vector<TFont> Fonts;
};

} // namespace benchlite
