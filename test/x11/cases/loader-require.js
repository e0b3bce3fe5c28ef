'use strict';
// Requires the package in PACKAGE_ROOT, and prints the error it throws (its
// message and its cause's) as JSON.
try {
  require(process.env.PACKAGE_ROOT);
} catch (error) {
  console.log(JSON.stringify({ message: error.message, cause: error.cause && error.cause.message }));
}
