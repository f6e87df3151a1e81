// The shared library is made of the folder libraries linked whole; this file
// only gives the target a source of its own.
