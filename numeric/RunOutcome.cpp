/*
 * Turns a stored exception into text by rethrowing it locally; allocation failures are caught
 * ahead of the general std::exception handler.
 */
#include "numeric/RunOutcome.h"

#include <new>

#include "app/UserMessages.h"

std::string FailureText(const std::exception_ptr& error) {
  if (!error) return "Unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const TOutOfMemory&) {
    return "Out of Memory";
  } catch (const std::bad_alloc&) {
    return "Out of Memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}
