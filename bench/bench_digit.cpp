// bench_digit [rounds]: what a board's worth of fare cells costs to set and repaint.
// Each round sets a new value on each of 60 cells and forces each to paint (rendered into an image the
// size of a cell), once with our M_Degit cells and once with 60 QLCDNumber widgets of the same size and
// digit count, in the same run. Both are timed several times, alternating, and the fastest pass of each
// counts, so that other work on the machine weighs less. The ratio is M_Degit / QLCDNumber; goal <= 1.0.
// It is measured with the board at scale 1 and at scale 3 (cells three times as large each way).
#include "digit/M_Degit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLCDNumber>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCells = 60;

// A fare that changes every round and differs between cells, as stepping through stops does.
int16_t fareOf(int round, int cell) {
    return int16_t(100 + (round * 37 + cell * 10) % 900);
}

template <typename Widget, typename Set>
double msPerRound(std::vector<std::unique_ptr<Widget>>& cells, int rounds, int& round, QImage& target,
                  Set set) {
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r, ++round)
        for (int i = 0; i < kCells; ++i) {
            set(*cells[size_t(i)], fareOf(round, i));
            cells[size_t(i)]->render(&target);
        }
    return double(t.nsecsElapsed()) / 1e6 / rounds;
}

// Both kinds of cell at `scale` times the design size; prints their times and returns the ratio.
double measure(int rounds, qreal scale) {
    QWidget board;
    std::vector<std::unique_ptr<M_Degit>> degits;
    std::vector<std::unique_ptr<QLCDNumber>> lcds;
    for (int i = 0; i < kCells; ++i) {
        auto d = std::make_unique<M_Degit>(&board);
        d->setDegitStyle(1);
        d->setDrawScale(scale);
        d->ResetDegit(0);
        degits.push_back(std::move(d));
        auto l = std::make_unique<QLCDNumber>(4, &board);
        l->setSegmentStyle(QLCDNumber::Filled);
        l->setFrameShape(QFrame::NoFrame);
        l->resize(degits.back()->size());
        lcds.push_back(std::move(l));
    }
    QImage target(degits.front()->size(), QImage::Format_ARGB32_Premultiplied);

    const auto setDegit = [](M_Degit& d, int16_t v) { d.setValue(QVariant::fromValue(v)); };
    const auto setLcd = [](QLCDNumber& l, int16_t v) { l.display(int(v)); };
    int degitRound = 0, lcdRound = 0;
    // Warm both up (glyph caches, first paint) before timing.
    msPerRound(degits, 5, degitRound, target, setDegit);
    msPerRound(lcds, 5, lcdRound, target, setLcd);

    double bestDegit = 1e300, bestLcd = 1e300;
    for (int pass = 0; pass < 5; ++pass) {
        bestDegit = std::min(bestDegit, msPerRound(degits, rounds, degitRound, target, setDegit));
        bestLcd = std::min(bestLcd, msPerRound(lcds, rounds, lcdRound, target, setLcd));
    }
    const QSize size = degits.front()->size();
    std::printf("scale %g: %d cells of %dx%d, %d rounds per pass, best of 5 passes\n", scale, kCells,
                size.width(), size.height(), rounds);
    std::printf("  M_Degit:    %8.3f ms per round (%.1f us per cell)\n", bestDegit,
                bestDegit * 1000 / kCells);
    std::printf("  QLCDNumber: %8.3f ms per round (%.1f us per cell)\n", bestLcd, bestLcd * 1000 / kCells);
    std::printf("  ratio M_Degit / QLCDNumber: %.2f (goal <= 1.0)\n", bestDegit / bestLcd);
    return bestDegit / bestLcd;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    measure(rounds, 1.0);
    measure(rounds, 3.0);
    return 0;
}
