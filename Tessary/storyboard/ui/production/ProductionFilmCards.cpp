/*
 * Holds one process-wide set of card factories, empty until installed; a later install replaces
 * the whole set, even behind held references.
 */
#include "Tessary/storyboard/ui/production/ProductionFilmCards.h"

namespace tessary {

namespace {

ProductionFilmCards &installed()
{
    static ProductionFilmCards cards;
    return cards;
}

} // namespace

void setProductionFilmCards(ProductionFilmCards cards)
{
    installed() = std::move(cards);
}

const ProductionFilmCards &productionFilmCards()
{
    return installed();
}

} // namespace tessary
