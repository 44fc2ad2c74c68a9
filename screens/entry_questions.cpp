#include "screens/entry_questions.h"

namespace rolmena {

Message NextYearQuestion() {
    return {"Já passou este dia! Refere-se ao próximo ano?", Buttons::YesNo, Icon::Question,
            "Horário passado"};
}

Message ReviewDayAndMonthMessage() {
    return {"Reveja as marcações do dia e mês.", Buttons::Ok, Icon::None, "Correção"};
}

Message PastTimeMessage() {
    return {"Já passou este horário! Reveja-o.", Buttons::Ok, Icon::None, "Horário passado"};
}

Message NoSuchDateMessage() {
    return {"Esta data não existe! Reveja-a.", Buttons::Ok, Icon::None, "Correção"};
}

Message TextCannotBeKeptMessage() {
    return {"O programa não pode conter aspas (\")! Reveja-o.", Buttons::Ok, Icon::None,
            "Correção"};
}

std::optional<std::size_t> AddAsking(Listing& listing, const EntryRequest& request,
                                     const DateTime& now, Dialogs& dialogs) {
    EntryVerdict verdict = Listing::Check(request, now);
    if (verdict.kind == EntryVerdict::Kind::NextYearToConfirm) {
        if (dialogs.MessageBox(NextYearQuestion()) != Answer::Yes) {
            dialogs.MessageBox(ReviewDayAndMonthMessage());
            return std::nullopt;
        }
        verdict = Listing::CheckAsNextYear(request, now);
    }
    switch (verdict.kind) {
        case EntryVerdict::Kind::Accepted:
            return listing.Add(*verdict.entry);
        case EntryVerdict::Kind::PastTime:
            dialogs.MessageBox(PastTimeMessage());
            break;
        case EntryVerdict::Kind::NoSuchDate:
            dialogs.MessageBox(NoSuchDateMessage());
            break;
        case EntryVerdict::Kind::TextCannotBeKept:
            dialogs.MessageBox(TextCannotBeKeptMessage());
            break;
        case EntryVerdict::Kind::NextYearToConfirm:
            // Asked above; a confirmed day is never sent back to be asked again.
            break;
    }
    return std::nullopt;
}

}  // namespace rolmena
