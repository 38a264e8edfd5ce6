// The manual page of tarvik-cli against the program itself: every command,
// option and positional argument that `--help` lists (the program's and
// each command's, nested commands too) must be documented in
// docs/man/tarvik-cli.1, and every option the page documents must exist. An
// option added to the program without its line in the page fails here by
// name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one `--help` lists.
struct THelp {
    std::set<std::string> Options;  // long options, "--rate"
    std::vector<std::string> Positionals;
    std::vector<std::string> Commands;
};

std::string HelpText(const std::string& Command) {
    std::string Text;
    FILE* Pipe = ::popen((std::string("'") + TARVIK_CLI_PATH + "' " + Command + " --help 2>&1").c_str(), "r");
    if (Pipe == nullptr) return Text;
    char Buffer[4096];
    for (std::size_t Read; (Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;)
        Text.append(Buffer, Read);
    ::pclose(Pipe);
    return Text;
}

// CLI11's help: sections "Options:", "Positionals:", "Subcommands:", each a
// list of indented lines whose first column names the item.
THelp ParseHelp(const std::string& Text) {
    THelp Help;
    std::istringstream Lines(Text);
    std::string Section;
    for (std::string Line; std::getline(Lines, Line);) {
        if (!Line.empty() && Line[0] != ' ') {
            Section = Line;
            continue;
        }
        std::istringstream Columns(Line);
        std::string First;
        if (!(Columns >> First)) continue;
        if (Section == "Options:") {
            std::istringstream Names(First);
            for (std::string Name; std::getline(Names, Name, ',');)
                if (Name.starts_with("--")) Help.Options.insert(Name);
        } else if (Section == "Positionals:") {
            Help.Positionals.push_back(First);
        } else if (Section == "Subcommands:") {
            Help.Commands.push_back(First);
        }
    }
    return Help;
}

// Text with every From replaced by To.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
    for (std::size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += To.size())
        Text.replace(At, From.size(), To);
    return Text;
}

// The page as plain text: font changes dropped, \- as -, quotes around
// macro arguments dropped.
std::string PlainRoff(std::string Line) {
    for (const char* Font : {"\\fB", "\\fI", "\\fR", "\\fP"}) Line = ReplaceAll(Line, Font, "");
    Line = ReplaceAll(Line, "\\-", "-");
    return ReplaceAll(Line, "\"", "");
}

// The long options a line names: "--" and a lower-case letter or digit,
// then letters, digits and dashes.
std::vector<std::string> LongOptions(const std::string& Line) {
    std::vector<std::string> Options;
    const auto IsNameChar = [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-';
    };
    for (std::size_t At = 0; (At = Line.find("--", At)) != std::string::npos;) {
        std::size_t End = At + 2;
        while (End < Line.size() && IsNameChar(Line[End])) ++End;
        if (End > At + 2 && Line[At + 2] != '-') Options.push_back(Line.substr(At, End - At));
        At = End;
    }
    return Options;
}

// The page's parts: ".SH OPTIONS" as "OPTIONS", each ".SS" under its title;
// for each, the long options its .TP items name.
struct TPagePart {
    std::string Title;
    std::set<std::string> ItemOptions;
};

std::vector<TPagePart> ReadPage(const std::string& Path) {
    std::vector<TPagePart> Parts;
    std::ifstream Page(Path);
    bool ItemLine = false;
    for (std::string Raw; std::getline(Page, Raw);) {
        const std::string Line = PlainRoff(Raw);
        if (Line.starts_with(".SH ") || Line.starts_with(".SS ")) {
            Parts.push_back({Line.substr(4), {}});
            ItemLine = false;
        } else if (Line == ".TP") {
            ItemLine = true;
        } else if (ItemLine) {
            for (const std::string& Option : LongOptions(Line))
                if (!Parts.empty()) Parts.back().ItemOptions.insert(Option);
            ItemLine = false;
        }
    }
    return Parts;
}

// The part whose title begins with the command's words: "measure [options]"
// for "measure".
const TPagePart* FindPart(const std::vector<TPagePart>& Parts, const std::string& Command) {
    for (const TPagePart& Part : Parts)
        if (Part.Title == Command || Part.Title.starts_with(Command + " ")) return &Part;
    return nullptr;
}

TEST(Manual, EveryCommandOptionAndArgumentOfTheProgramIsInThePageAndNoOther) {
    const std::vector<TPagePart> Parts = ReadPage(TARVIK_CLI_MANUAL);
    ASSERT_FALSE(Parts.empty()) << "cannot read " << TARVIK_CLI_MANUAL;

    const THelp Program = ParseHelp(HelpText(""));
    ASSERT_FALSE(Program.Commands.empty()) << "tarvik-cli --help lists no command";
    const TPagePart* Global = FindPart(Parts, "OPTIONS");
    ASSERT_NE(Global, nullptr) << "docs/man/tarvik-cli.1 has no .SH OPTIONS";
    for (const std::string& Option : Program.Options)
        EXPECT_TRUE(Global->ItemOptions.contains(Option))
            << "tarvik-cli " << Option
            << " is not in docs/man/tarvik-cli.1: add a .TP item under .SH OPTIONS";
    for (const std::string& Option : Global->ItemOptions)
        EXPECT_TRUE(Program.Options.contains(Option))
            << "docs/man/tarvik-cli.1 documents tarvik-cli " << Option << " under OPTIONS, which the program "
            << "does not have";

    std::vector<std::string> Commands = Program.Commands;
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        const std::string& Command = Commands[i];
        SCOPED_TRACE("tarvik-cli " + Command);
        const THelp Help = ParseHelp(HelpText(Command));
        for (const std::string& Nested : Help.Commands) Commands.push_back(Command + " " + Nested);
        const TPagePart* Part = FindPart(Parts, Command);
        if (Part == nullptr) {
            ADD_FAILURE() << "the command \"tarvik-cli " << Command << "\" is not in docs/man/tarvik-cli.1: "
                          << "add a .SS \"" << Command << " ...\" under .SH COMMANDS";
            continue;
        }
        for (const std::string& Option : Help.Options) {
            if (Option == "--help") continue;  // one item under OPTIONS covers every command
            EXPECT_TRUE(Part->ItemOptions.contains(Option))
                << "tarvik-cli " << Command << " " << Option << " is not in docs/man/tarvik-cli.1: add a .TP "
                << "item under .SS \"" << Part->Title << "\"";
        }
        for (const std::string& Option : Part->ItemOptions)
            EXPECT_TRUE(Help.Options.contains(Option))
                << "docs/man/tarvik-cli.1 documents " << Option << " under .SS \"" << Part->Title
                << "\", which tarvik-cli " << Command << " does not have";
        for (const std::string& Positional : Help.Positionals)
            EXPECT_NE(Part->Title.find(Positional), std::string::npos)
                << "the argument " << Positional << " of tarvik-cli " << Command << " is not in the title "
                << "of its part of docs/man/tarvik-cli.1 (.SS \"" << Part->Title << "\")";
    }
}

}  // namespace
