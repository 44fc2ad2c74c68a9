/*
 * Describes the three help pages (the start screen, the listing and the channel editor) as data
 * for a window that draws a picture of each screen. Each page builder lays out its elements, then
 * pairs each explanation label with its connector line and registers both with the hotspot that
 * shows them, plus the backgrounds that hide them again and the top-to-bottom stacking within each
 * container. PageOf builds each page once and keeps it for the rest of the run. Explanations and
 * SpokenName build the text a screen reader hears for an element from its meaning or caption plus
 * the explanations its hotspot shows. Inconsistencies checks a page against the rules the builders
 * must keep.
 */
#include "screens/help_pages.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <initializer_list>

namespace rolmena::help {

namespace {

using look::Face;
using look::Twips;

// The text every page puts in its Label1, through Instruction; the trailing space is part of the
// caption.
const char* const kInstruction =
    "Para saber o que fazem, passe o ponteiro do mouse sobre os elementos do desenho. ";
// Handed out by ReturnCaption.
const char* const kReturn = "Retornar à tela principal";

// Turns UTF-8 literals into Qt strings, so accented names such as channel or list entries keep
// their letters; an empty list gives an empty QStringList.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list.append(QString::fromUtf8(name));
    }
    return list;
}

// A label as the toolkit makes it: thin border, light grey, black text on the
// left, the window's font.
Element Label(const char* name, const char* caption, const Twips& place) {
    // Every other label maker on these pages starts from this one and changes the background,
    // colour, alignment or font by chaining.
    Element element;
    element.kind = Kind::Label;
    element.name = QString::fromUtf8(name);
    element.caption = QString::fromUtf8(caption);
    element.place = place;
    element.background = kButtonFace;
    return element;
}

// Each page's Label1: the white, green, centred instruction at the top of the drawing, always
// named Label1, so a page's stacking must name Label1 exactly once.
Element Instruction(const Twips& place) {
    return Label("Label1", kInstruction, place)
        .OnBackground(look::kWhite)
        .InColour(look::kGreen)
        .Centred()
        .WithFont(Face::MsSansSerif, 8.25);
}

// Marked decorative, so a screen reader skips it and it may never serve as a hotspot without
// Inconsistencies reporting it.
Element FilledRectangle(const char* name, const Twips& place, std::uint32_t fill) {
    Element element;
    element.kind = Kind::FilledRectangle;
    element.name = QString::fromUtf8(name);
    element.place = place;
    element.background = fill;
    element.reading = Reading::Decorative;
    return element;
}

// A frame reads as a group, and only frames, besides the picture itself, may contain elements or
// hide a set of elements.
Element Frame(const char* name, const char* title, const Twips& place) {
    Element element;
    element.kind = Kind::Frame;
    element.name = QString::fromUtf8(name);
    element.caption = QString::fromUtf8(title);
    element.place = place;
    element.background = kButtonFace;
    element.reading = Reading::Group;
    return element;
}

// Read as a list, so Inconsistencies reports it if `items` is empty.
Element ListBox(const char* name, const QStringList& items, const Twips& place) {
    Element element;
    element.kind = Kind::ListBox;
    element.name = QString::fromUtf8(name);
    element.items = items;
    element.place = place;
    element.background = look::kWhite;
    element.reading = Reading::List;
    return element;
}

// The red line that joins an explanation to what it explains.
Element Connector(const char* name, QPoint from, QPoint to) {
    // Hidden at first because it belongs to a hotspot's set; Inconsistencies reports any element
    // in a set that starts visible.
    Element element;
    element.kind = Kind::Line;
    element.name = QString::fromUtf8(name);
    element.from = from;
    element.to = to;
    element.text = kConnector;
    element.visibleAtFirst = false;
    element.reading = Reading::Decorative;
    return element;
}

// Hidden at first for the same reason as a connector; its caption is what Explanations reads out,
// once simplified.
Element Explanation(const char* name, const char* caption, const Twips& place) {
    return Label(name, caption, place)
        .OnBackground(look::kWhite)
        .InColour(kExplanationText)
        .HiddenAtFirst();
}

// Builds a page: its elements, then its explanations with the hotspots that
// show them, what each background hides, and the stacking of each container.
class PageBuilder {
  public:
    // Holds the page by reference, so the builder must not outlive the Page it fills; every call
    // appends to that page directly.
    explicit PageBuilder(Page& page) : page_(page) {}

    // Elements keep the order of the calls; drawing order comes from Stack, not from this order.
    void Add(const Element& element) { page_.elements.push_back(element); }

    // An explanation: the connector and the label, shown together by the
    // pointer over any of `shownBy`.
    void Explain(std::initializer_list<const char*> shownBy, const Element& connector,
                 const Element& label) {
        // Both parts go in as ordinary elements first, so the stacking and the hiding sets can
        // name them like any other element.
        Add(connector);
        Add(label);
        // One explanation may have several hotspots: on the listing page, each of the five
        // selectors shows Line3 and Label14.
        for (const char* hotspot : shownBy) {
            AlsoShows(hotspot, {connector.name, label.name});
        }
    }

    // Keeps one set per hotspot: a second call for the same name appends to that hotspot's set, so
    // Label21 on the listing page ends up with Line4, Label15, Line13, Label49, Label46 and
    // Label47, in that order. Names are appended without removing repeats.
    void AlsoShows(const char* hotspot, const QStringList& elements) {
        const QString name = QString::fromUtf8(hotspot);
        for (ElementSet& set : page_.hotspots) {
            if (set.handler == name) {
                set.elements += elements;
                return;
            }
        }
        // The first registration for a hotspot creates its set.
        page_.hotspots.push_back({name, elements});
    }

    // Each call adds a new set, even for a background already named; Inconsistencies only requires
    // each shown element to appear in some background's set.
    void Hides(const QString& background, const QStringList& elements) {
        page_.backgrounds.push_back({background, elements});
    }

    // `topFirst` lists the container's children from the topmost down; each element must appear
    // once, in the stacking of its own container.
    void Stack(const QString& container, const QStringList& topFirst) {
        page_.stacking.push_back({container, topFirst});
    }

  private:
    Page& page_;
};

// Rectangles here are Twips values; a connector's ends and the places of elements given with
// In(frame) are taken inside that frame.
Page StartPage() {
    Page page;
    page.page = HelpPage::Start;
    page.window = QStringLiteral("Help");
    page.client = {1500, 840, 6690, 5895};
    page.sizable = false;
    page.picture = {0, 0, 6735, 5415};
    page.drawing = QStringLiteral("Desenho da tela inicial");
    page.button = {2160, 5520, 2535, 255};
    page.buttonBackground = look::kLightGrey;

    // Elements placed with In(frame) sit inside Frame1, and their coordinates are counted from the
    // frame, which is why Label4 lies at 480, 360 while Frame1 itself lies at 1680, 2640.
    PageBuilder b(page);
    const QString frame = QStringLiteral("Frame1");
    b.Add(Instruction({960, 480, 4815, 495}));
    b.Add(FilledRectangle("Shape2", {1200, 1200, 4335, 255}, look::kRed));
    // Laid over the red Shape2 at the same place and drawn see-through; the stacking below puts
    // Label2 directly above Shape2 so the caption shows on the red bar.
    b.Add(Label("Label2", "TV por assinatura - Programação ", {1200, 1200, 4335, 255})
              .SeeThrough()
              .WithFont(Face::MsSansSerif, 8.25));
    b.Add(FilledRectangle("Shape1", {1200, 1440, 4335, 3375}, look::kScreenBackground));
    b.Add(Label("Label3", "Grelmo", {2520, 1800, 1455, 375})
              .OnBackground(look::kTitleBackground)
              .InColour(look::kTitleText)
              .Centred()
              .WithFont(Face::TimesNewRoman, 14.25));
    // The frame's name must equal `frame`, since elements put In(frame), its hiding set and its
    // stacking all refer to that string.
    b.Add(Frame("Frame1", "Quem é você?", {1680, 2640, 1695, 1815}));
    // These drawn buttons are labels with a meaning; the meaning is what a screen reader says
    // first, and every hotspot needs one.
    b.Add(Label("Label4", "Novo", {480, 360, 735, 255})
              .In(frame)
              .OnBackground(look::kLightGrey)
              .Centred()
              .Means("Botão Novo"));
    // Two names of the kind the start screen takes: eight letters at most, no spaces.
    b.Add(ListBox("List1", Names({"Ana", "Roberto"}), {480, 720, 735, 555})
              .In(frame)
              .InColour(look::kBlue)
              .WithFont(Face::CourierNew, 6)
              .Means("Lista de pessoas"));
    b.Add(Label("Label5", "Excluir", {480, 1440, 735, 255})
              .In(frame)
              .OnBackground(look::kLightGrey)
              .Centred()
              .Means("Botão Excluir"));
    b.Add(Label("Label6", "Prosseguir", {4080, 3240, 975, 255})
              .OnBackground(look::kLightGrey)
              .Centred()
              .WithFont(Face::MsSansSerif, 8.25)
              .Means("Botão Prosseguir"));
    b.Add(Label("Label7", "Sair", {4680, 4080, 375, 255})
              .OnBackground(look::kLightGrey)
              .Centred()
              .WithFont(Face::MsSansSerif, 8.25)
              .Means("Botão Sair"));

    // The connector lies inside the frame but the explanation is outside it, on the picture; the
    // two are still shown together by Label4 and hidden by the frame's background below.
    b.Explain({"Label4"}, Connector("Line1", {600, 480}, {0, 480}).In(frame),
              Explanation("Label8",
                          "     Para colocar        seu nome na lista.         Digite-o no      "
                          "           quadro;                 máximo de 8            caracteres "
                          "e            sem espaços.",
                          {240, 2760, 1455, 1455})
                  .InColour(0x00404080));
    b.Explain({"Label5"}, Connector("Line2", {600, 1560}, {600, 1800}).In(frame),
              Explanation("Label9", "    Para excluir      seu nome da             lista.",
                          {1920, 4440, 1215, 735}));
    b.Explain({"List1"}, Connector("Line3", {1200, 840}, {1680, 840}).In(frame),
              Explanation("Label10",
                          "  Clique em seu      nome, para      PROSSEGUIR        ou  para     "
                          "     EXCLUÍ-LO.",
                          {3360, 3000, 1215, 1095}));
    b.Explain({"Label6"}, Connector("Line4", {4800, 3360}, {5160, 3360}),
              Explanation("Label11", "   Para ver ou       fazer sua          listagem.",
                          {5160, 2760, 1095, 735}));
    b.Explain({"Label7"}, Connector("Line5", {4920, 4200}, {5280, 4200}),
              Explanation("Label12", "    Sai            do     programa", {5280, 4080, 735, 735}));

    // What the hotspots outside the frame show is hidden again when the pointer reaches the bare
    // picture.
    b.Hides(kPicture, Names({"Line4", "Label11", "Line5", "Label12"}));
    // Explanations shown by the frame's hotspots are hidden by the frame's own background, because
    // the pointer leaving a frame child lands on the frame first.
    b.Hides(frame, Names({"Line1", "Label8", "Line2", "Label9", "Line3", "Label10"}));

    // Frame1 is the topmost child of the picture and Label1 the lowest; the frame's children are
    // not listed here but in the frame's own stacking.
    b.Stack(kPicture,
            Names({"Frame1", "Label12", "Line5", "Label11", "Line4", "Label10", "Label9", "Label8",
                   "Label7", "Label6", "Label2", "Shape2", "Label3", "Shape1", "Label1"}));
    // Only the children put In(frame) may appear here, and each exactly once, or Inconsistencies
    // reports it.
    b.Stack(frame, Names({"List1", "Line3", "Line2", "Line1", "Label5", "Label4"}));
    return page;
}

// Its window is Help1; the builder uses kPicture for every container, since this page has no
// frame.
Page AgendaPage() {
    Page page;
    page.page = HelpPage::Agenda;
    page.window = QStringLiteral("Help1");
    page.client = {1005, 990, 7785, 5520};
    page.sizable = false;
    // Its top lies above the client area and is not seen.
    page.picture = {0, -120, 7815, 5055};
    page.drawing = QStringLiteral("Desenho da tela da listagem");
    page.button = {2760, 5040, 2655, 255};

    PageBuilder b(page);
    // The page's titles: centred, large serif text on their own background colour.
    const auto title = [](const char* name, const char* caption, const Twips& place) {
        return Label(name, caption, place)
            .OnBackground(0x0080FFFF)
            .InColour(look::kTitleText)
            .Centred()
            .WithFont(Face::TimesNewRoman, 14.25);
    };
    const auto button = [](const char* name, const char* caption, const Twips& place) {
        return Label(name, caption, place)
            .OnBackground(look::kLightGrey)
            .Centred()
            .WithFont(Face::CourierNew, 6);
    };
    // A box whose caption simplifies to nothing: it must either be marked decorative or be given a
    // meaning, or a screen reader would hear nothing.
    const auto box = [](const char* name, const Twips& place, std::uint32_t background) {
        return Label(name, " ", place).OnBackground(background);
    };

    // Label1 again, at this page's place.
    b.Add(Instruction({1680, 360, 4335, 495}));
    b.Add(Label("Label2", "TV por assinatura - Listagem de programas", {480, 1080, 6735, 255})
              .OnBackground(look::kRed)
              .NoBorder()
              .WithFont(Face::MsSansSerif, 8.25));
    b.Add(FilledRectangle("Shape1", {480, 1320, 6735, 3495}, look::kScreenBackground));
    b.Add(title("Label3", "Grelmo", {720, 1560, 1575, 375}));
    b.Add(title("Label4", "Roberto", {5760, 1560, 1215, 375})  // an example owner
              .Means("Dono da listagem (Roberto)"));
    b.Add(Label("Label5", "Sábado, 15 Fev 97", {720, 2040, 1335, 255})
              .OnBackground(look::kWhite)
              .InColour(look::kRed)
              .Centred()
              .WithFont(Face::CourierNew, 6)
              .Means("Data escolhida (Sábado, 15 Fev 97)"));
    // The headings above the five selectors, the selectors, the value boxes below them.
    b.Add(box("Label6", {720, 2400, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label7", {1200, 2400, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label8", {1680, 2400, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label9", {2160, 2400, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label10", {2640, 2400, 375, 135}, look::kWhite).Decorative());
    // The selectors have meanings, not captions; each of the five is also a hotspot for the same
    // explanation below.
    b.Add(box("Label41", {840, 2640, 135, 375}, kButtonFace).Means("Seletor do mês"));
    b.Add(box("Label42", {1320, 2640, 135, 375}, kButtonFace).Means("Seletor do dia"));
    b.Add(box("Label43", {1800, 2640, 135, 375}, kButtonFace).Means("Seletor da hora"));
    b.Add(box("Label44", {2280, 2640, 135, 375}, kButtonFace).Means("Seletor do minuto"));
    b.Add(box("Label45", {2760, 2640, 135, 375}, kButtonFace).Means("Seletor do canal"));
    b.Add(box("Label16", {720, 3120, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label17", {1200, 3120, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label18", {1680, 3120, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label19", {2160, 3120, 375, 135}, look::kWhite).Decorative());
    b.Add(box("Label20", {2640, 3120, 375, 135}, look::kWhite).Decorative());
    // The channel chooser, which "Escolha do canal pelo nome" opens.
    b.Add(box("Label46", {3000, 2040, 1095, 135}, look::kLightGrey).HiddenAtFirst().Decorative());
    // Hidden at first like the explanations, because Label21 shows it; ReadAsList gives the screen
    // reader the six channels as separate entries instead of the run of padded text in the
    // caption.
    b.Add(Label("Label47",
                "32 - DCY - Discovery   33 - GNT               34 - Deutsch Welle     35 - Canal "
                "da Mulher  36 - Rede Vida        37 - Warner",
                {2640, 2160, 1815, 1335})
              .OnBackground(look::kWhite)
              .InColour(look::kBlue)
              .WithFont(Face::CourierNew, 6)
              .HiddenAtFirst()
              .Means("Lista de canais")
              .ReadAsList(Names({"32 - DCY - Discovery", "33 - GNT", "34 - Deutsch Welle",
                                 "35 - Canal da Mulher", "36 - Rede Vida", "37 - Warner"})));
    b.Add(box("Label23", {3600, 2520, 735, 135}, look::kLightGrey).Decorative());
    b.Add(box("Label22", {3600, 2640, 3255, 255}, look::kWhite).Means("Quadro do programa"));
    b.Add(box("Label24", {5520, 3000, 1335, 135}, look::kLightGrey).Decorative());
    b.Add(Label("Label25", "Especial", {5520, 3240, 615, 255})
              .OnBackground(look::kLightGrey)
              .WithFont(Face::CourierNew, 6)
              .Means("Botão Especial"));
    b.Add(button("Label26", "Normal", {6240, 3240, 615, 255}).Means("Botão Normal"));
    // Label21 is the hotspot of two explanations and of the pictured channel chooser, so its
    // spoken name carries both explanations' texts.
    b.Add(button("Label21", "Escolha do canal pelo nome", {720, 3360, 1695, 255})
              .WithFont(Face::CourierNew, 5.25)
              .Means("Botão Escolha do canal pelo nome"));
    b.Add(button("Label48", "Editar canais", {2520, 3360, 1095, 255})
              .WithFont(Face::CourierNew, 5.25)
              .Means("Botão Editar canais"));
    b.Add(box("Label28", {3240, 3600, 735, 135}, look::kLightGrey).Decorative());
    b.Add(box("Label11", {720, 3720, 5655, 135}, look::kLightGrey).Decorative());
    // The drawn listing line is padded with spaces in the caption; the list entry read out keeps
    // only single spaces.
    b.Add(Label("Label27", "Fev 15 Sab  -  18:15  -  32  -  fkfkjhj a djkjkjkjj kjjj  ",
                {720, 3840, 5655, 495})
              .OnBackground(look::kWhite)
              .InColour(look::kRed)
              .WithFont(Face::CourierNew, 6)
              .Means("Sua lista")
              .ReadAsList(Names({"Fev 15 Sab - 18:15 - 32 - fkfkjhj a djkjkjkjj kjjj"})));
    b.Add(button("Label29", "Excluir", {720, 4440, 615, 255}).Means("Botão Excluir"));
    b.Add(button("Label30", "Impressão", {5640, 4440, 735, 255}).Means("Botão Impressão"));
    b.Add(button("Label31", "Voltar", {6600, 3840, 495, 255}).Means("Botão Voltar"));
    b.Add(button("Label32", "Sair", {6720, 4440, 375, 255}).Means("Botão Sair"));

    b.Explain({"Label4"}, Connector("Line1", {5880, 1680}, {5640, 1680}),
              Explanation("Label12", " Nome do dono      da listagem           em foco.",
                          {4440, 1440, 1215, 735}));
    b.Explain({"Label5"}, Connector("Line2", {1920, 2160}, {2280, 2160}),
              Explanation("Label13", "  Se modifica ao se mudar o    dia ou mês.",
                          {2280, 1680, 1095, 735}));
    // The line crosses all five selectors.
    b.Explain({"Label41", "Label42", "Label43", "Label44", "Label45"},
              Connector("Line3", {960, 2760}, {3120, 2760}),
              Explanation("Label14",
                          "   Marque o mês, dia e      horário do programa ou     compromisso a "
                          "listar.       Use o canal '0' para             compromissos.",
                          {3120, 2160, 1815, 1095}));
    b.Explain({"Label21"}, Connector("Line4", {1680, 3480}, {1680, 3720}),
              Explanation("Label15", "   Abre a listagem de    canais.", {1200, 3720, 855, 735}));
    // From the pictured channel list up to its explanation.
    b.Explain({"Label21"}, Connector("Line13", {3840, 2520}, {3840, 2040}),
              Explanation("Label49",
                          " Canais em Belo   Horizonte/MG       em 02/97. Escolha o canal   com o "
                          "mouse.",
                          {3240, 960, 1215, 1095}));
    // The chooser is shown by the same pointer, so both had to start hidden; Explanations leaves
    // out Label46 because it is decorative and Label47 because it is read as a list, not as text.
    b.AlsoShows("Label21", Names({"Label46", "Label47"}));
    b.Explain({"Label22"}, Connector("Line5", {5160, 2760}, {5160, 3000}),
              Explanation("Label33", "    Nome do      programa ou    compromisso.",
                          {4680, 3000, 1095, 735}));
    b.Explain(
        {"Label25"}, Connector("Line6", {5880, 3360}, {5880, 3000}),
        Explanation("Label34", "  Lista os programas    ou compromissos de    forma destacada.",
                    {5040, 2280, 1575, 735}));
    b.Explain({"Label26"}, Connector("Line7", {6600, 3360}, {6600, 2880}),
              Explanation("Label35", " Listagem simples dos programas ou   compromissos.",
                          {6000, 2160, 1335, 735}));
    b.Explain(
        {"Label27"}, Connector("Line8", {3360, 4080}, {3360, 4440}),
        Explanation("Label36", "    Listagem pessoal. Clique           no ítem para excluí-lo.",
                    {2400, 4440, 2175, 495}));
    b.Explain({"Label29"}, Connector("Line9", {1080, 4560}, {1560, 4560}),
              Explanation("Label37", "  Exclue itens    marcados da      listagem.",
                          {1560, 4200, 1095, 735}));
    b.Explain(
        {"Label30"}, Connector("Line10", {5760, 4560}, {5400, 4560}),
        Explanation("Label38", "  Imprime sua lista     com os especiais           em negrito.",
                    {3960, 4320, 1455, 735}));
    b.Explain({"Label31"}, Connector("Line11", {6840, 3960}, {6840, 3720}),
              Explanation("Label39",
                          "   Retorna à tela     inicial; salva sua          listagem "
                          "automaticamente.",
                          {6120, 2760, 1335, 975}));
    b.Explain({"Label32"}, Connector("Line12", {6840, 4320}, {6840, 4560}),
              Explanation("Label40",
                          " Sai do programa,    salvando sua            listagem "
                          "automaticamente.",
                          {6240, 3360, 1335, 975}));
    b.Explain({"Label48"}, Connector("Line14", {2880, 3480}, {2880, 3720}),
              Explanation("Label50",
                          "   Para modificar a       lista de canais,        conforme sua        "
                          "cidade ou região.",
                          {2280, 3720, 1455, 855}));

    // Every element a hotspot shows appears here; if a new explanation is left out,
    // Inconsistencies reports it as shown but never hidden again.
    b.Hides(kPicture, Names({"Line1",   "Line2",   "Line3",   "Line4",   "Line5",   "Line6",
                             "Line7",   "Line8",   "Line9",   "Line10",  "Line11",  "Line12",
                             "Line13",  "Line14",  "Label12", "Label13", "Label14", "Label15",
                             "Label33", "Label34", "Label35", "Label36", "Label37", "Label38",
                             "Label39", "Label40", "Label49", "Label50", "Label46", "Label47"}));

    // All sixty-five elements of this page appear once, topmost first; Label1 at the bottom and
    // the explanations near the top so they cover what they explain.
    b.Stack(kPicture,
            Names({"Label50", "Line14",  "Label49", "Line13",  "Label48", "Label47", "Label46",
                   "Label45", "Label44", "Label43", "Label42", "Label41", "Label40", "Line12",
                   "Label39", "Line11",  "Label38", "Line10",  "Label37", "Line9",   "Label36",
                   "Line8",   "Label35", "Line7",   "Label34", "Line6",   "Label33", "Line5",
                   "Label15", "Line4",   "Line3",   "Label14", "Label13", "Line2",   "Label12",
                   "Line1",   "Label11", "Label32", "Label31", "Label30", "Label29", "Label28",
                   "Label27", "Label26", "Label25", "Label24", "Label23", "Label22", "Label21",
                   "Label20", "Label19", "Label18", "Label17", "Label16", "Label10", "Label9",
                   "Label8",  "Label7",  "Label6",  "Label5",  "Label4",  "Label3",  "Label2",
                   "Shape1",  "Label1"}));
    return page;
}

// Its window is Help3; unlike the other two pages, this one is sizable.
Page EditorPage() {
    Page page;
    page.page = HelpPage::Editor;
    page.window = QStringLiteral("Help3");
    page.client = {885, 1095, 8055, 5220};
    page.sizable = true;
    page.picture = {0, 0, 8055, 4695};
    page.drawing = QStringLiteral("Desenho do editor de canais");
    page.button = {2760, 4800, 2535, 255};
    page.buttonBackground = look::kLightGrey;

    PageBuilder b(page);
    const QString frame = QStringLiteral("Frame1");
    const auto button = [](const char* name, const char* caption, const Twips& place) {
        return Label(name, caption, place)
            .OnBackground(look::kLightGrey)
            .Centred()
            .WithFont(Face::CourierNew, 6);
    };
    // Here the caption is empty rather than a space; both simplify to an empty string, so the
    // boxes again depend on Decorative or Means.
    const auto box = [](const char* name, const Twips& place, std::uint32_t background) {
        return Label(name, "", place).OnBackground(background);
    };

    b.Add(Instruction({1440, 240, 5295, 495}));
    b.Add(Label("Label2", "TV por assinatura - Editor de canais", {1080, 1080, 6015, 255})
              .OnBackground(look::kRed)
              .WithFont(Face::MsSansSerif, 8.25));
    b.Add(FilledRectangle("Shape1", {1080, 1320, 6015, 3015}, look::kScreenBackground));
    b.Add(Label("Label19", "Grelmo", {2880, 1560, 1935, 375})
              .OnBackground(0x0080FFFF)
              .InColour(look::kTitleText)
              .Centred()
              .WithFont(Face::TimesNewRoman, 14.25));
    b.Add(box("Label18", {1560, 2040, 855, 135}, look::kLightGrey).Decorative());
    b.Add(ListBox("List1",
                  Names({"003 - Record", "006 - Manchete", "008 - Alterosa", "010 - Bandeirantes",
                         "011 - TV Minas", "013 - Rede Globo"}),
                  {1200, 2160, 1575, 1875})
              .InColour(look::kBlue)
              .WithFont(Face::CourierNew, 6)
              .Means("Lista de canais"));
    b.Add(box("Label14", {3840, 2040, 255, 135}, look::kLightGrey).Decorative());
    b.Add(box("Label15", {4800, 2040, 495, 135}, look::kLightGrey).Decorative());
    b.Add(button("Label3", "Novo", {3000, 2160, 735, 255}).Means("Botão Novo"));
    b.Add(box("Label5", {3840, 2160, 255, 255}, look::kWhite)
              .Means("Quadro do número do novo canal"));
    b.Add(
        box("Label7", {4200, 2160, 1695, 255}, look::kWhite).Means("Quadro do nome do novo canal"));
    b.Add(button("Label11", "OK", {6120, 2160, 255, 255}).Means("Botão OK do novo canal"));
    b.Add(box("Label16", {3840, 2520, 255, 135}, look::kLightGrey).Decorative());
    b.Add(box("Label17", {4800, 2520, 495, 135}, look::kLightGrey).Decorative());
    b.Add(button("Label4", "Modificar", {3000, 2640, 735, 255}).Means("Botão Modificar"));
    b.Add(box("Label6", {3840, 2640, 255, 255}, look::kWhite)
              .Means("Quadro do número do canal modificado"));
    b.Add(box("Label10", {4200, 2640, 1695, 255}, look::kWhite)
              .Means("Quadro do nome do canal modificado"));
    b.Add(button("Label12", "OK", {6120, 2640, 255, 255}).Means("Botão OK do canal modificado"));
    // The frame is white and drawn in small type; its two buttons below are placed inside it.
    b.Add(Frame("Frame1", "Excluir", {3000, 3120, 975, 975})
              .OnBackground(look::kWhite)
              .WithFont(Face::CourierNew, 5.25));
    // Both buttons sit inside Frame1, so their connectors are put In(frame) while their
    // explanations lie on the picture.
    b.Add(button("Label8", "Um", {240, 240, 495, 255}).In(frame).Means("Botão Um"));
    b.Add(button("Label9", "Todos", {240, 600, 495, 255}).In(frame).Means("Botão Todos"));
    b.Add(button("Label13", " Voltar", {5640, 3360, 735, 735})
              .WithFont(Face::CourierNew, 8.25)
              .Means("Botão Voltar"));

    b.Explain({"List1"}, Connector("Line1", {1200, 2880}, {1080, 2880}),
              Explanation("Label24",
                          "    Canais;        clique no      que quizer      modificar      ou "
                          "excluir.",
                          {120, 2280, 975, 1095}));
    b.Explain({"Label3"}, Connector("Line2", {3240, 2280}, {3240, 2040}),
              Explanation("Label20", "  Acrescentar     canais não         listados.",
                          {2520, 1320, 1095, 735}));
    b.Explain({"Label5"}, Connector("Line3", {3960, 2280}, {3960, 2040}),
              Explanation("Label21", " Número   do novo    canal.", {3720, 1320, 735, 735}));
    b.Explain({"Label7"}, Connector("Line4", {5040, 2280}, {5040, 2040}),
              Explanation("Label22", "  Nome do      novo canal.", {4560, 1560, 975, 495}));
    b.Explain({"Label11"}, Connector("Line5", {6240, 2280}, {6240, 2040}),
              Explanation("Label23", "   Entra com o     novo canal na            lista.",
                          {5640, 1320, 1215, 735}));
    b.Explain({"Label4"}, Connector("Line8", {3600, 2760}, {3840, 2760}),
              Explanation("Label25", " Modificar      canais.", {3840, 2520, 855, 495}));
    b.Explain(
        {"Label6"}, Connector("Line9", {3960, 2760}, {4200, 2760}),
        Explanation("Label26", "Modificar o número          do canal.", {4200, 2520, 1455, 495}));
    b.Explain(
        {"Label10"}, Connector("Line7", {5040, 2760}, {5040, 3000}),
        Explanation("Label27", "  Modificar o nome           do canal.", {4440, 3000, 1455, 495}));
    b.Explain({"Label12"}, Connector("Line6", {6240, 2760}, {6240, 3000}),
              Explanation("Label28", "    Volta com o canal modificado para a lista.",
                          {5520, 3000, 1695, 495}));
    // Label29 and Label30 appear in both the picture's and the frame's hiding sets, so either
    // background hides them again.
    b.Explain({"Label8"}, Connector("Line10", {600, 360}, {960, 360}).In(frame),
              Explanation("Label29", "  Apaga o          canal          marcado.",
                          {3960, 3120, 975, 735}));
    b.Explain({"Label9"}, Connector("Line11", {600, 720}, {960, 720}).In(frame),
              Explanation("Label30",
                          "       Zerar a listagem.          '000 - Compromissos'         não "
                          "desaparecerá.  ",
                          {3960, 3480, 1815, 735}));
    b.Explain({"Label13"}, Connector("Line12", {6120, 3840}, {6480, 3840}),
              Explanation("Label31",
                          "     Volta à tela         anterior; salva automaticamente   a nova "
                          "listagem.",
                          {6480, 3240, 1335, 975}));

    b.Hides(kPicture, Names({"Line1",   "Line2",   "Line3",   "Line4",   "Line5",   "Line6",
                             "Line7",   "Line8",   "Line9",   "Line10",  "Line11",  "Line12",
                             "Label20", "Label21", "Label22", "Label23", "Label24", "Label25",
                             "Label26", "Label27", "Label28", "Label29", "Label30", "Label31"}));
    // Only what the frame's hotspots show; the picture's set above repeats these names.
    b.Hides(frame, Names({"Line10", "Label29", "Line11", "Label30"}));

    // Frame1 and List1 are the two topmost children of the picture; Line10 and Line11 are not
    // listed here because they belong to the frame.
    b.Stack(kPicture,
            Names({"Frame1",  "List1",   "Label31", "Label30", "Label29", "Label28", "Label27",
                   "Label26", "Label25", "Label24", "Label23", "Label22", "Label21", "Label20",
                   "Line12",  "Line9",   "Line8",   "Line7",   "Line6",   "Line5",   "Line4",
                   "Line3",   "Line2",   "Line1",   "Label19", "Label18", "Label17", "Label16",
                   "Label15", "Label14", "Label13", "Label12", "Label11", "Label10", "Label7",
                   "Label6",  "Label5",  "Label4",  "Label3",  "Label2",  "Shape1",  "Label1"}));
    // The frame's children, topmost first: its two connectors above its two buttons.
    b.Stack(frame, Names({"Line11", "Line10", "Label9", "Label8"}));
    return page;
}

}  // namespace

// Converts the UTF-8 text on each call; the accent survives the conversion.
QString ReturnCaption() {
    return QString::fromUtf8(kReturn);
}

// Each page is built on the first call and kept in a function-local static, which C++ initialises
// once even with concurrent callers; the references returned stay good until the program ends. All
// three pages are built on that first call, whichever page is asked for.
const Page& PageOf(HelpPage page) {
    static const Page start = StartPage();
    static const Page agenda = AgendaPage();
    static const Page editor = EditorPage();
    // Editor breaks out of the switch, so it and any value outside the three cases both come back
    // as the editor page.
    switch (page) {
        case HelpPage::Start:
            return start;
        case HelpPage::Agenda:
            return agenda;
        case HelpPage::Editor:
            break;
    }
    return editor;
}

// Gathers, in set order, the simplified captions of the text labels that `hotspot` shows, joined
// by single spaces; for a name no set handles, or a set holding only lines or lists, the result is
// empty.
QString Explanations(const Page& page, const QString& hotspot) {
    QStringList texts;
    // AlsoShows keeps one set per hotspot, but the loop takes every set with that handler, so a
    // page built by other means is read the same way.
    for (const ElementSet& set : page.hotspots) {
        if (set.handler != hotspot) {
            continue;
        }
        // Each name is looked up by a linear search; a name with no element is skipped here and
        // reported by Inconsistencies instead.
        for (const QString& name : set.elements) {
            // What a hotspot also shows besides its explanations (the pictured
            // channel chooser) is read as what it is, not as an explanation.
            const auto shown =
                std::find_if(page.elements.begin(), page.elements.end(),
                             [&name](const Element& element) { return element.name == name; });
            // Connectors are lines and so add nothing; only labels read as text add their caption.
            if (shown != page.elements.end() && shown->kind == Kind::Label &&
                shown->reading == Reading::Text) {
                texts.append(shown->caption.simplified());
            }
        }
    }
    // For Label21 on the listing page this gives the texts of Label15 and then Label49, each with
    // its runs of padding spaces reduced to one.
    return texts.join(QLatin1Char(' '));
}

// The meaning wins over the caption, so the start page's Label5 reads "Botão Excluir" rather than
// "Excluir"; with Label9 read as text, its explanation follows as "Botão Excluir. Para excluir seu
// nome da lista."
QString SpokenName(const Page& page, const Element& element) {
    QString name = element.meaning.isEmpty() ? element.caption.simplified() : element.meaning;
    const QString explanations = Explanations(page, element.name);
    // Without explanations the name is only the meaning or caption, with no trailing period added.
    if (!explanations.isEmpty()) {
        name += QStringLiteral(". ") + explanations;
    }
    return name;
}

// Returns one English line per broken rule and an empty list for a page that keeps them all; it
// reports and does not change the page.
QStringList Inconsistencies(const Page& page) {
    QStringList problems;
    // Built by the first loop and used by all later checks; pointers refer into `page.elements`,
    // which is not changed here.
    QHash<QString, const Element*> byName;
    for (const Element& element : page.elements) {
        // kPicture is the container, background and stacking name of the picture itself, so no
        // element may take that name; a repeated name is reported once per extra occurrence.
        if (element.name == kPicture || byName.contains(element.name)) {
            problems.append(element.name + QStringLiteral(" is given twice"));
        }
        // QHash::insert replaces, so for a repeated name the later checks look at its last
        // element.
        byName.insert(element.name, &element);
    }
    for (const Element& element : page.elements) {
        // Any element outside the picture must name a frame of the page as its container.
        if (element.container != kPicture &&
            (!byName.contains(element.container) ||
             byName.value(element.container)->kind != Kind::Frame)) {
            problems.append(element.name + QStringLiteral(" lies in no frame ") +
                            element.container);
        }
    }

    // Collects every name seen in any stacking, so a name listed in two containers' stackings is
    // reported as stacked twice.
    QSet<QString> stacked;
    for (const Stacking& stacking : page.stacking) {
        for (const QString& name : stacking.topFirst) {
            if (!byName.contains(name)) {
                problems.append(QStringLiteral("the stacking names no element ") + name);
            } else if (byName.value(name)->container != stacking.container) {
                problems.append(name + QStringLiteral(" is stacked outside its container"));
            }
            // Checked even when the name matched no element, so a wrong name listed twice gives
            // two reports.
            if (stacked.contains(name)) {
                problems.append(name + QStringLiteral(" is stacked twice"));
            }
            stacked.insert(name);
        }
    }
    // The reverse direction: every element must appear in some stacking.
    for (const Element& element : page.elements) {
        if (!stacked.contains(element.name)) {
            problems.append(element.name + QStringLiteral(" is not stacked"));
        }
    }

    // Shared by hotspots and backgrounds: every name in a set must be an element that starts
    // hidden, since the set only ever shows or hides it.
    const auto checkSets = [&](const std::vector<ElementSet>& sets, bool backgrounds) {
        for (const ElementSet& set : sets) {
            // A background must be the picture or a frame; a hotspot may be any element, including
            // one that is later rejected as decorative.
            const bool handlerKnown =
                backgrounds
                    ? set.handler == kPicture || (byName.contains(set.handler) &&
                                                  byName.value(set.handler)->kind == Kind::Frame)
                    : byName.contains(set.handler);
            if (!handlerKnown) {
                problems.append(QStringLiteral("no element ") + set.handler + " to handle a set");
            }
            for (const QString& name : set.elements) {
                if (!byName.contains(name)) {
                    problems.append(set.handler + QStringLiteral("'s set names no element ") +
                                    name);
                } else if (byName.value(name)->visibleAtFirst) {
                    problems.append(set.handler + QStringLiteral("'s set holds ") + name +
                                    QStringLiteral(", which is visible at first"));
                }
            }
        }
    };
    // Hotspots first, then backgrounds, so the report lists their problems in that order.
    checkSets(page.hotspots, false);
    checkSets(page.backgrounds, true);

    // Whatever a hotspot shows, some background hides again.
    QSet<QString> hidden;
    // The union of all hiding sets, whatever background holds them.
    for (const ElementSet& set : page.backgrounds) {
        for (const QString& name : set.elements) {
            hidden.insert(name);
        }
    }
    // A name a hotspot shows but no background hides would stay on screen once shown.
    for (const ElementSet& set : page.hotspots) {
        for (const QString& name : set.elements) {
            if (!hidden.contains(name)) {
                problems.append(name + QStringLiteral(" is shown but never hidden again"));
            }
        }
    }

    // What a screen reader meets says something; each hotspot says what it
    // stands for before its explanations.
    QSet<QString> hotspots;
    // The handlers of all hotspot sets, so a hotspot is recognised by name whether or not it also
    // has a meaning.
    for (const ElementSet& set : page.hotspots) {
        hotspots.insert(set.handler);
    }
    for (const Element& element : page.elements) {
        const bool hotspot = hotspots.contains(element.name);
        // Decorative elements are skipped for the remaining checks, but one that is also a hotspot
        // is reported, since its explanation would never be heard.
        if (element.reading == Reading::Decorative) {
            if (hotspot) {
                problems.append(element.name + QStringLiteral(" is a hotspot left out for a "
                                                              "screen reader"));
            }
            continue;
        }
        // A hotspot relying on its caption alone is reported even when that caption is not empty.
        if (hotspot && element.meaning.isEmpty()) {
            problems.append(element.name + QStringLiteral(" does not say what it stands for"));
        }
        // Catches a non-decorative box with neither meaning nor caption nor explanations, such as
        // a blank box left without Decorative or Means.
        if (SpokenName(page, element).isEmpty()) {
            problems.append(element.name + QStringLiteral(" says nothing to a screen reader"));
        }
        // ListBox and ReadAsList elements must carry at least one entry to read.
        if (element.reading == Reading::List && element.items.isEmpty()) {
            problems.append(element.name + QStringLiteral(" is read as a list with no entries"));
        }
    }
    // The problems come out in the order the checks run, element by element within each check.
    return problems;
}

}  // namespace rolmena::help
