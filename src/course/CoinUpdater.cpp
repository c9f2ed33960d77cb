/*
 * Polls the stored balance every frame while enabled, so code that changes the money need not
 * notify the label.
 */
#include "course/CoinUpdater.h"

#include <string>

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"

void CoinUpdater::reflect(rut::TypeBuilder<CoinUpdater>&) {}

void CoinUpdater::onStart() { txt = getComponent<rut::Text>(); }

void CoinUpdater::onFrame() {
    if (enb && txt) txt->setText(std::to_string(PrefManager::money()));
}
