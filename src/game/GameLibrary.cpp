// The game library's own code starts here; its classes live in the folders beside this file.
