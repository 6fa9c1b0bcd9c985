/*
 * Turns a result into one line; an offset of 0 still prints, as "byte 0: ".
 */
#include "catalogue/catalogue_result.h"

namespace catalogue {

std::string Describe(const CatalogueResult& result) {
    if (result.ok) return "ok";
    if (!result.offset) return result.message;
    return "byte " + std::to_string(*result.offset) + ": " + result.message;
}

}  // namespace catalogue
