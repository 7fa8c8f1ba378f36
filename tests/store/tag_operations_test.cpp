/*
 * Checks the tag, hot-mark, recency, search, auto-tag and share functions of TXbelBuilder. Most
 * tests build records from literal Rec rows through the Records helper, call one static
 * TXbelBuilder function, and compare the titles or tag counts it yields. The hot-list,
 * document-search and share tests instead act on bookmark elements of a TXbelBuilder document and
 * read their metadata back.
 */
#include <gtest/gtest.h>

#include "store/xbel_builder.h"

namespace tessellink {
namespace {

// Records made straight from a list of (title, tags, link, desc, added).
struct Rec {
  const char* title;
  const char* tags;
  // link, desc and added default to empty, so most rows give only a title and tags.
  const char* link = "";
  const char* desc = "";
  const char* added = "";
};

// Owns the records built from a Rec list; Titles and All give views over them in the list's
// current order.
class Records {
 public:
  // Each row fills a fresh TBmkRec through SetAll in the order title, tags, desc, blank, added,
  // link, blank, and list takes ownership of it.
  explicit Records(std::initializer_list<Rec> recs) {
    for (const Rec& r : recs) {
      auto rec = std::make_unique<TBmkRec>();
      rec->SetAll({r.title, r.tags, r.desc, "", r.added, r.link, ""});
      list.Add(std::move(rec));
    }
  }
  std::vector<std::string> Titles(const TBmkRecRefs& refs) const {
    std::vector<std::string> t;
    for (const TBmkRec* r : refs) t.emplace_back(r->Title());
    return t;
  }
  // Gives a reference to every record in list order, for functions such as FilterByTags that
  // shrink a list in place.
  TBmkRecRefs All() const { return TBmkRecRefs(list.begin(), list.end()); }
  TBmkRecList list;
};

using Titles = std::vector<std::string>;

TEST(TagCounts, GroupsLetterCaseCountsNoneAndTheLastTag) {
  // Record 3 counts as (none); News and news form one group of 2; sport, the last item of its
  // text, is counted too.
  Records r{{"1", "News"}, {"2", "news sport"}, {"3", ""}};
  TTagExList out;
  TXbelBuilder::TagCounts(r.list, out);
  // A group shows the spelling met first in record order.
  EXPECT_EQ(out, (TTagExList{{"(none)", 1}, {"News", 2}, {"sport", 1}}));
}

TEST(TagCounts, SplitsQuotedTagsAtBlanksAndSortsIgnoringCase) {
  // Byte order would put "Beta" and "Zeta" before "alpha", and "ÉTÉ" before "Über" either way.
  Records r{{"1", "\"two words\",Zeta"}, {"2", "  "}, {"3", "alpha,,Beta Über über"}, {"4", "été ÉTÉ"}};
  TTagExList out;
  // Quotes do not join words here, so two and words count apart; the blank-only record 2 counts as
  // (none), and the empty item between two commas counts as nothing.
  TXbelBuilder::TagCounts(r.list, out);
  EXPECT_EQ(out, (TTagExList{{"(none)", 1},
                             {"alpha", 1},
                             {"Beta", 1},
                             {"two", 1},
                             {"words", 1},
                             {"Zeta", 1},
                             {"été", 2},  // É (U+00C9) sorts before Ü (U+00DC) by code point
                             {"Über", 2}}));
  // Appended to what the list already holds.
  TXbelBuilder::TagCounts(r.list, out);
  // The second call appends the same 8 entries after the first 8 instead of merging them, giving
  // 16.
  EXPECT_EQ(out.size(), 16u);
}

TEST(RecordsWithTag, SelectsWholeItemsIgnoringCase) {
  Records r{{"quoted", "\"two words\" x"}, {"partial", "twowords"}, {"none", ""}, {"blank", "   "},
            {"upper", "TWO WORDS"}};
  TBmkRecRefs out;
  // A quoted tag is one whole item, so Two Words matches only the quoted record, ignoring case,
  // and not twowords.
  TXbelBuilder::RecordsWithTag(r.list, "Two Words", out);
  EXPECT_EQ(r.Titles(out), Titles{"quoted"});
  out.clear();
  // two matches the first item of the unquoted TWO WORDS, but not the quoted record, whose item is
  // the whole phrase.
  TXbelBuilder::RecordsWithTag(r.list, "two", out);
  EXPECT_EQ(r.Titles(out), Titles{"upper"});
  out.clear();
  // (none) selects the record with no tag text and also the one holding only blanks.
  TXbelBuilder::RecordsWithTag(r.list, "(none)", out);
  EXPECT_EQ(r.Titles(out), (Titles{"none", "blank"}));
}

TEST(FilterByTags, KeepsOnlyRecordsCarryingEveryTag) {
  Records r{{"both", "news sport"}, {"one", "news"}, {"merged", "newssport"}, {"case", "News Sport"}};
  TBmkRecRefs list = r.All();
  TXbelBuilder::FilterByTags(list, {"news", "sport"});
  // "case" fails the substring test, which counts letter case.
  EXPECT_EQ(r.Titles(list), Titles{"both"});

  TBmkRecRefs untouched = r.All();
  // All four stay even though case lacks news in that letter case, so a tag list holding (none)
  // removes nothing.
  TXbelBuilder::FilterByTags(untouched, {"(none)", "news"});
  EXPECT_EQ(untouched.size(), 4u);
  TXbelBuilder::FilterByTags(untouched, {});
  EXPECT_EQ(untouched.size(), 4u);
}

TEST(RelatedTags, CountsTheOtherTagsWithLetterCaseCounted) {
  Records r{{"1", "news sport"}, {"2", "NEWS Sport,,weather"}, {"3", "news sport \"long tag\""}};
  TTagExList out;
  // Record 2 is taken through NEWS; Sport and sport are counted apart, long tag stays whole and
  // news itself is left out.
  TXbelBuilder::RelatedTags({"news"}, out, r.list);
  EXPECT_EQ(out, (TTagExList{{"long tag", 1}, {"Sport", 1}, {"sport", 2}, {"weather", 1}}));
  out.clear();
  TXbelBuilder::RelatedTags({}, out, r.list);
  EXPECT_TRUE(out.empty());
}

TEST(HotList, MarkIsFoundAnywhereButSetHotRemovesOnlyTheExactSpelling) {
  Records r{{"lower", "a [hot]"}, {"inside", "x[HOT]y"}, {"cold", "hot"}};
  TBmkRecRefs out;
  // The mark is found in any letter case and even inside x[HOT]y; the bare word hot does not
  // count.
  TXbelBuilder::HotRecords(r.list, out);
  EXPECT_EQ(r.Titles(out), (Titles{"lower", "inside"}));

  TXbelBuilder b;
  TXMLBookmarkType bm = TXbelBuilder::AppendBookmark(b.Root());
  TXbelBuilder::SetMetadata(bm, TagsOwnerUri, "a [hot]");
  EXPECT_TRUE(TXbelBuilder::IsHot(bm));
  TXbelBuilder::SetHot(bm, false);
  EXPECT_EQ(TXbelBuilder::GetMetadata(bm, TagsOwnerUri), "a [hot]");

  TXbelBuilder::SetMetadata(bm, TagsOwnerUri, "news");
  EXPECT_FALSE(TXbelBuilder::IsHot(bm));
  // Turning the mark on appends a blank and [Hot]; turning it off drops [Hot] but keeps that
  // blank.
  TXbelBuilder::SetHot(bm, true);
  EXPECT_EQ(TXbelBuilder::GetMetadata(bm, TagsOwnerUri), "news [Hot]");
  EXPECT_TRUE(TXbelBuilder::IsHot(bm));
  TXbelBuilder::SetHot(bm, false);
  EXPECT_EQ(TXbelBuilder::GetMetadata(bm, TagsOwnerUri), "news ");
}

TEST(RecentRecords, SortsTheListItselfNewestFirst) {
  Records r{{"old", "", "", "", "2007-01-01T10:00:00Z"},
            {"day", "", "", "", "2008-03-14"},
            {"later", "", "", "", "2008-03-14T09:05:33Z"},
            {"none", "", "", "", ""}};
  TBmkRecRefs out;
  // The list behind Order() is sorted newest first and the first 2 copied: the date-only
  // 2008-03-14 ranks below 09:05:33 that day, and the empty date ranks last.
  TXbelBuilder::RecentRecords(r.list.Order(), out, 2);
  EXPECT_EQ(r.Titles(out), (Titles{"later", "day"}));
  EXPECT_EQ(r.list[3]->Title(), "none");  // the record list keeps the new order
  out.clear();
  TXbelBuilder::RecentRecords(r.list.Order(), out, 500);
  EXPECT_EQ(r.Titles(out), (Titles{"later", "day", "old", "none"}));
}

TEST(SearchRecords, MatchesKeywordsInTheChosenFields) {
  Records r{{"Alpha news", "tech", "http://one.example", "about Beta"},
            {"Gamma", "Beta", "http://two.example/alpha", ""},
            {"Ünïcode Title", "", "http://three.example", ""}};
  auto search = [&](const char* keywords, uint8_t fields, bool all, bool caseSensitive) {
    TBmkRecRefs out;
    TXbelBuilder::SearchRecords(r.list, out, TSearchCondition{keywords, fields, caseSensitive, all});
    return r.Titles(out);
  };
  // Empty or blank-only keywords select every record, whichever word mode is used.
  EXPECT_EQ(search("", sfAll, false, false).size(), 3u);
  EXPECT_EQ(search("  ", sfAll, true, false).size(), 3u);
  EXPECT_EQ(search("alpha", sfTitle, false, false), Titles{"Alpha news"});
  EXPECT_EQ(search("alpha", sfAll, false, false), (Titles{"Alpha news", "Gamma"}));
  // With all words required, each keyword may come from a different chosen field: gamma from the
  // title, alpha from the link.
  EXPECT_EQ(search("alpha", sfAll, false, true), Titles{"Gamma"});  // only the link has it in lower case
  EXPECT_EQ(search("ALPHA", sfAll, false, true), Titles{});
  EXPECT_EQ(search("gamma,alpha", sfTitle | sfLink, true, false), Titles{"Gamma"});
  EXPECT_EQ(search("gamma alpha", sfTitle, true, false), Titles{});
  EXPECT_EQ(search("beta", sfDesc, false, false), Titles{"Alpha news"});
  EXPECT_EQ(search("beta", sfTags, false, false), Titles{"Gamma"});
  EXPECT_EQ(search("ÜNÏCODE", sfTitle, false, false), Titles{"Ünïcode Title"});
  EXPECT_EQ(search("gamma,,alpha", sfTitle | sfLink, true, false), Titles{"Gamma"});
}

TEST(SearchDocument, OneKeywordIsEnoughEvenWithAllWords) {
  TXbelBuilder b;
  b.AdoptDocument(TXbelDocument::Parse(
      "<xbel><bookmark href='http://x'><title>Apple pie</title></bookmark>"
      "<folder><bookmark href='http://y/banana'><title>Other</title></bookmark></folder>"
      "<bookmark href='http://z'><title>Cherry</title><info><metadata owner='" +
          std::string(TagsOwnerUri) + "'>FRUIT</metadata></info></bookmark></xbel>",
      "t"));
  auto search = [&](const char* keywords, uint8_t fields, bool caseSensitive) {
    std::vector<TXMLBookmarkType> out;
    b.SearchDocument(out, TSearchCondition{keywords, fields, caseSensitive, true});
    std::vector<std::string> hrefs;
    for (auto x : out) hrefs.emplace_back(x.Href());
    return hrefs;
  };
  EXPECT_EQ(search("apple banana", sfAll, false), (Titles{"http://x", "http://y/banana"}));
  EXPECT_EQ(search("fruit", sfTags, false), Titles{"http://z"});
  EXPECT_EQ(search("fruit", sfTags, true), Titles{});
  // Unlike SearchRecords, empty keywords select nothing here, and all-words mode still accepts a
  // bookmark holding only one keyword.
  EXPECT_EQ(search("", sfAll, false), Titles{});
}

TEST(AutoTags, ProposesWordsOfTitleAndSiteName) {
  struct {
    const char* title;
    const char* address;
    const char* tags;
  } cases[] = {
      {"Welcome to the Example Shop", "http://www.example.com/", "Example Shop"},
      {"Rust: a language (official) | home", "https://www.rust-lang.org/learn",
       "Rust  language  official    home  rust-lang"},
      // "news" is contained in "Newsletter"; without "www." the host's first label is kept.
      {"Newsletter & News", "http://news.example.net/?p=12", "Newsletter   example"},
      {"", "", ""},
  };
  // The first case shows the site label example is not added beside the title's Example; the
  // dropped a and punctuation of the second leave runs of blanks.
  for (const auto& c : cases) EXPECT_EQ(TXbelBuilder::AutoTags(c.title, c.address), c.tags) << c.title;
}

TEST(ShareMark, ReadsAndWritesTheShareMetadata) {
  TXbelBuilder b;
  TXMLBookmarkType bm = TXbelBuilder::AppendBookmark(b.Root());
  EXPECT_EQ(TXbelBuilder::ShareMark(bm), "");
  TXbelBuilder::SetShareMark(bm, "public");
  EXPECT_EQ(TXbelBuilder::ShareMark(bm), "public");
  // SetShareMark stores the text as metadata owned by ShareOwnerUri.
  EXPECT_EQ(TXbelBuilder::GetMetadata(bm, ShareOwnerUri), "public");
}

}  // namespace
}  // namespace tessellink
