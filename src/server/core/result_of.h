#pragma once

#include "error.h"

namespace ludo::service {

// Result<T> for a T, and Result<T> itself for a Result<T>: lets one wrapper turn both kinds of
// callback into a Result.
template <class T>
struct ResultOfImpl {
    using type = Result<T>;
};
template <class T>
struct ResultOfImpl<Result<T>> {
    using type = Result<T>;
};
template <class T>
using ResultOf = typename ResultOfImpl<T>::type;

}  // namespace ludo::service
