#pragma once
// The answer bytes that all requests hold at once, bounded. Each answer is
// bounded on its own (BLHttpSettings::maxAnswerBytes), but a service that
// answers every request with the largest answer allowed would otherwise
// cost that bound times the requests under way, and more again in what is
// parsed from them. A request claims its answer's bytes as they arrive and
// keeps the claim as long as it keeps the bytes; the claim is given back
// when it goes, on whatever thread that is (a large answer is let go on a
// worker). What an answer announces is not claimed: it may never come, and
// answers that announce much and send little must not take the budget from
// the others. A claim that would pass the budget is refused, and the request
// fails as one whose answer cannot be held now (not as too large: its own
// answer is within its bound); honest answers are a few kilobytes and never
// meet it.
//
//   auto claim = std::make_shared<BLHttpAnswerBudget::Claim>();
//   if (!claim->growTo(body.size() + piece))
//       fail(BLHttpError::answerNotHeld());
//   ...                                  // the claim goes with the body
#include <QtGlobal>

class BLHttpAnswerBudget {
public:
    class Claim {
    public:
        Claim() = default;
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        // Holds `bytes` in all; false, and the claim as it was, when that
        // would take the bytes held by every claim past the budget.
        bool growTo(qint64 bytes);
        qint64 bytes() const { return m_bytes; }

    private:
        qint64 m_bytes = 0;
    };

    // What every claim holds now. Any thread.
    static qint64 bytesHeld();
};
